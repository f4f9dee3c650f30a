// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Event to pixel in a real display server: the program's window under Xvfb with a window
// manager, a left drag injected through XTest at a fixed rate, and each motion timed until the
// server reports the repaint that shows it (a DAMAGE event over the motion's point, confirmed by
// reading that pixel back). The floor is a minimal Qt widget that sets one pixel per motion and
// repaints that pixel, driven the same way in the same run: what the toolkit and the display
// cost on their own. Beside it, for scale and without a target, a minimal Qt drawing widget
// as its users would write it: one QPainter line from the last point to this one, of the plain
// case's pen, and an update of that line's box. Unlike the one-pixel floor, its repaints touch
// the last one's, as every drawing program's do, and the toolkit's shared-memory upload then
// waits for the server before it paints again.
//
// The fast drag (latency_worst_fast): 20-pixel moves outward at 1,000 a second at the heaviest
// settings, against the floor widget driven the same way; a motion counts as shown when its
// pixel is seen inked, or a later motion's is while it waits (both drawn in one frame).
//
// Start-up (startup_first_frame): from just before exec until the canvas's first frame is on
// the screen, for the real program against a minimal Qt Widgets window with the same controls
// (bench/MinimalWindow.cpp), started in turn in the same run.
//
// Each window runs in a child process of this program (the same binary with --serve=...), set
// up as the program's main() sets it up, with the settings put into its controls.
//
// Every sweep of a drag goes outward from the centre, each motion further out than the pen of
// the one before could reach, so that no copy or mirror image of an earlier line has inked the
// new point: the pixel turns from white only when this motion is shown.

#include "app/ApplicationInfo.h"
#include "app/TForm1.h"
#include "app/TPatternPage.h"
#include "base/Memory.h"
#include "bench/Summary.h"
#include "drawing/TPatternGroup.h"
#include "testkit/core/Presets.h"
#include "widgets/TApplication.h"
#include "widgets/TControls.h"
#include "widgets/TImageControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace skrivel {
namespace {

using TClock = std::chrono::steady_clock;

// Half the canvas that every window measured has at least, less a margin: the program's canvas
// on a 1920 x 1080 screen is about 1275 x 950.
constexpr QSize kReach{600, 440};

double Ms(TClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// ---- the windows, in the child ----

// The plain pen drawing under p6m with 100-pixel cells.
TDrawSettings PatternSettings() {
    TDrawSettings s = PlainSettings();
    s.Pattern = {true, std::uint8_t(TPatternGroupId::P6m), 60, 100, 100};
    return s;
}

TDrawSettings SettingsNamed(const std::string& name) {
    if (name == "worst") return HeavySettings();
    if (name == "default") return RosetteKaleidoscopeSettings();
    if (name == "pattern") return PatternSettings();
    return PlainSettings();
}

// An image of the widget's size, white at first, repainted rectangle by rectangle.
class TImageWidget : public QWidget {
public:
    TImageWidget() { setAttribute(Qt::WA_OpaquePaintEvent); }
    void Clear() {
        image_.fill(Qt::white);
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        image_ = QImage(size(), QImage::Format_RGB32);
        image_.fill(Qt::white);
    }
    void paintEvent(QPaintEvent* e) override {
        QPainter painter(this);
        for (const QRect& r : e->region())
            painter.drawImage(r.topLeft(), image_, r);
    }
    QImage image_;
};

// Sets one pixel at each point the drag reaches and repaints that pixel only.
class TFloorWidget : public TImageWidget {
protected:
    void mousePressEvent(QMouseEvent* e) override { Ink(e->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) Ink(e->position().toPoint());
    }

private:
    void Ink(QPoint p) {
        if (!image_.valid(p)) return;
        image_.setPixel(p, qRgb(0, 0, 255));
        update(QRect(p, QSize(1, 1)));
    }
};

// Draws a line from the last point to each new one and repaints the line's box.
class TLineWidget : public TImageWidget {
public:
    explicit TLineWidget(int penWidth) : penWidth_(penWidth) {}

protected:
    void mousePressEvent(QMouseEvent* e) override {
        last_ = e->position().toPoint();
        LineTo(last_);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) LineTo(e->position().toPoint());
    }

private:
    void LineTo(QPoint p) {
        QPainter painter(&image_);
        painter.setPen(QPen(QColor(0, 0, 255), penWidth_, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(last_, p);
        const int reach = penWidth_ / 2 + 2;
        update(QRect(last_, p).normalized().adjusted(-reach, -reach, reach, reach));
        last_ = p;
    }
    const int penWidth_;
    QPoint last_;
};

// Shows the window, then prints where its canvas is and takes commands on stdin ("clear").
int Serve(int argc, char** argv, const std::string& what) {
    TApplication application(argc, argv);
    TApplication::setApplicationName(QStringLiteral("skrivel2"));
    TApplication::setDesktopFileName(kApplicationId);
    TApplication::setWindowIcon(ApplicationIcon());
    TApplication::Title = kApplicationTitle;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TFloorWidget> floor;
    std::unique_ptr<TLineWidget> lines;
    QWidget* window = nullptr;
    QWidget* canvas = nullptr;
    if (what == "floor") {
        floor = std::make_unique<TFloorWidget>();
        window = canvas = floor.get();
        floor->showMaximized();
    } else if (what == "lines") {
        lines = std::make_unique<TLineWidget>(PlainSettings().Pen.Width);
        window = canvas = lines.get();
        lines->showMaximized();
    } else {
        form = std::make_unique<TForm1>();
        const TDrawSettings s = SettingsNamed(what);
        form->WidthUD->setValue(s.Pen.Width);
        form->RotateTimesUD->setValue(s.Rotation.Times);
        form->RotateCheck->setChecked(s.Rotation.Active);
        form->MirrorAngleUD->setValue(s.Kaleidoscope.MirrorAngle);
        form->KaleidoscopeCheck->setChecked(s.Kaleidoscope.Active);
        // Through the page's controls, as the user sets them.
        form->PatternPage->GroupBox->setCurrentIndex(s.Pattern.Group);
        form->PatternPage->SizeUD->setValue(s.Pattern.CellSize);
        form->PatternPage->ActivateCheck->setChecked(s.Pattern.Active);
        window = form.get();
        canvas = form->Image1;
        form->show();
    }
    window->activateWindow();
    // Once the window manager has placed and sized the window.
    QTimer::singleShot(1500, [&] {
        const QPoint inWindow = canvas->mapTo(window, QPoint(0, 0));
        const QPoint global = canvas->mapToGlobal(QPoint(0, 0));
        const QPoint centre =
            form ? form->Engine().Centre() : QPoint(canvas->width() / 2, canvas->height() / 2);
        std::printf("ready %llu %d %d %d %d %d %d %d %d\n",
                    static_cast<unsigned long long>(window->winId()), inWindow.x(), inWindow.y(),
                    canvas->width(), canvas->height(), centre.x(), centre.y(), global.x(),
                    global.y());
        std::fflush(stdout);
    });
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            application.quit();
            return;
        }
        if (form)
            form->ResetBtn->click();
        else if (lines)
            lines->Clear();
        else
            floor->Clear();
    });
    return application.exec();
}

// ---- processes ----

struct TChild {
    pid_t pid = -1;
    int in = -1, out = -1; // its stdin and stdout, from our side

    void Stop() {
        if (in >= 0) close(in);
        if (out >= 0) close(out);
        in = out = -1;
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
};

// Starts argv with the given environment additions; extraFd, if any, stays open as fd 3.
TChild Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
             int extraFd = -1) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        if (extraFd >= 0) dup2(extraFd, 3);
        for (const auto& [k, v] : env)
            setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    return {pid, toChild[1], fromChild[0]};
}

// A line from fd within the timeout, or nothing.
std::optional<std::string> ReadLine(int fd, int timeoutMs) {
    std::string line;
    const auto end = TClock::now() + std::chrono::milliseconds(timeoutMs);
    while (TClock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char c;
        if (read(fd, &c, 1) != 1) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
    return std::nullopt;
}

// ---- the measurement ----

struct TWindowInfo {
    Window window = 0;
    QPoint canvasInWindow, centre, canvasOnScreen;
    QSize canvas;
};

struct TMotion {
    QPoint at; // canvas coordinates
    TClock::time_point sent;
    std::optional<TClock::time_point> shown;
    bool last = false; // the last motion of its sweep
};

// Statistics of one measured run.
struct TRunResult {
    std::vector<double> latencies; // ms, motions shown
    int motions = 0;
    std::vector<double> lastLags; // ms, from each sweep's last motion to its repaint
};

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const std::size_t i = std::size_t(at);
    if (i + 1 >= v.size()) return v.back();
    return v[i] + (v[i + 1] - v[i]) * (at - double(i));
}

class TDriver {
public:
    explicit TDriver(Display* display) : display_(display) {
        int error = 0;
        XDamageQueryExtension(display_, &damageEvent_, &error);
    }

    // Median and 99th percentile of the X round trip: what reading one pixel back costs, and
    // the bound on how late a DAMAGE event can be seen while one is read.
    std::pair<double, double> RoundTrip() {
        std::vector<double> t;
        for (int i = 0; i < 200; ++i) {
            const auto start = TClock::now();
            XSync(display_, False);
            t.push_back(Ms(TClock::now() - start));
        }
        return {Quantile(t, 0.5), Quantile(t, 0.99)};
    }

    // Drives one window: sweeps outward from its centre until `motions` motions are sent at
    // `rate` a second, the canvas cleared between sweeps.
    TRunResult Run(const TChild& child, const TWindowInfo& info, int motions, double rate,
                   int penWidth, int moveLength, unsigned seed) {
        // An event when the window's damage turns non-empty, taken back at once, so that the
        // server sends one event per look of ours rather than one per rectangle drawn: each
        // look reads the pending motions' pixels after the damage is taken back, so a pixel
        // drawn meanwhile is seen by that look or raises the next event.
        damage_ = XDamageCreate(display_, info.window, XDamageReportNonEmpty);
        XSync(display_, False);
        Drain(std::chrono::milliseconds(100));
        TRunResult result;
        const auto period = std::chrono::nanoseconds(std::int64_t(1e9 / rate));
        // The same sweeps in every window: offsets from the centre within a box that fits the
        // smallest canvas measured.
        const QRect reach(QPoint(-kReach.width(), -kReach.height()),
                          QPoint(kReach.width(), kReach.height()));
        // Each motion further out than the last one's pen reaches, with the rounding of the
        // copies to whole pixels, or by the case's longer moves.
        const double step = std::max(penWidth / 2.0 + 4, double(moveLength));
        std::vector<TMotion> sent;
        unsigned sweep = seed;
        while (result.motions < motions) {
            // One sweep's points, as whole pixels each further out than the one before by step.
            // Towards a corner, from half way out, where the copies and mirror images of a
            // line spread over the whole canvas as in a drag far from the centre.
            const double corner = std::atan2(double(kReach.height()), double(kReach.width()));
            const double angle = (sweep % 2 ? corner : std::numbers::pi - corner) +
                                 (sweep / 2 % 2 ? std::numbers::pi : 0) +
                                 0.05 * std::sin(double(sweep) * 1.7);
            ++sweep;
            std::vector<QPoint> points;
            double lastRadius = -step;
            for (double r = 250; int(points.size()) <= motions - result.motions; r += 0.5) {
                const double a = angle + 0.08 * std::sin(r / 40);
                const QPoint d(int(std::lround(r * std::cos(a))),
                               int(std::lround(r * std::sin(a))));
                if (!reach.contains(d)) break;
                const QPoint p = info.centre + d;
                const double radius = std::hypot(double(d.x()), double(d.y()));
                if (radius < lastRadius + step) continue;
                lastRadius = radius;
                points.push_back(p);
            }
            if (points.size() < 2) break;
            const auto screen = [&](QPoint p) { return info.canvasOnScreen + p; };
            XTestFakeMotionEvent(display_, -1, screen(points[0]).x(), screen(points[0]).y(), 0);
            XSync(display_, False);
            Drain(std::chrono::milliseconds(30));
            XTestFakeButtonEvent(display_, 1, True, 0);
            XSync(display_, False);
            Drain(std::chrono::milliseconds(30));
            std::deque<TMotion*> pending;
            const std::size_t first = sent.size();
            sent.resize(first + points.size() - 1);
            auto next = TClock::now();
            for (std::size_t i = 1; i < points.size(); ++i) {
                WaitUntil(next, info, pending);
                TMotion& m = sent[first + i - 1];
                m.at = points[i];
                m.last = i + 1 == points.size();
                m.sent = TClock::now();
                XTestFakeMotionEvent(display_, -1, screen(points[i]).x(), screen(points[i]).y(), 0);
                XFlush(display_);
                pending.push_back(&m);
                next += period;
                ++result.motions;
            }
            // The last motions' repaints.
            WaitUntil(TClock::now() + std::chrono::milliseconds(200), info, pending);
            XTestFakeButtonEvent(display_, 1, False, 0);
            XSync(display_, False);
            if (write(child.in, "clear\n", 6) != 6) break;
            Drain(std::chrono::milliseconds(150));
        }
        XDamageDestroy(display_, damage_);
        damage_ = 0;
        XSync(display_, False);
        for (const TMotion& m : sent) {
            if (m.shown) result.latencies.push_back(Ms(*m.shown - m.sent));
            if (m.last) result.lastLags.push_back(m.shown ? Ms(*m.shown - m.sent) : 1e9);
        }
        return result;
    }

private:
    // Reads events until the deadline, matching DAMAGE events to the motions still pending.
    void WaitUntil(TClock::time_point deadline, const TWindowInfo& info,
                   std::deque<TMotion*>& pending) {
        const int fd = ConnectionNumber(display_);
        for (;;) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                const TClock::time_point at = TClock::now();
                if (e.type != damageEvent_ + XDamageNotify) continue;
                const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
                if (d.damage != damage_) continue;
                XDamageSubtract(display_, damage_, 0, 0);
                const bool any = !pending.empty();
                Match(at, info, pending);
                if (any) looks_.push_back(Ms(TClock::now() - at));
            }
            const auto now = TClock::now();
            if (now >= deadline) return;
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
            timespec ts{time_t(left.count() / 1'000'000'000), long(left.count() % 1'000'000'000)};
            pollfd p{fd, POLLIN, 0};
            ppoll(&p, 1, &ts, nullptr);
        }
    }

    // The pending motions whose pixel is now ink are shown; those sent
    // before the newest shown are taken as merged into it.
    void Match(TClock::time_point at, const TWindowInfo& info, std::deque<TMotion*>& pending) {
        std::size_t newest = 0;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            TMotion& m = *pending[i];
            const QPoint p = info.canvasInWindow + m.at;
            XImage* image =
                XGetImage(display_, info.window, p.x(), p.y(), 1, 1, AllPlanes, ZPixmap);
            if (!image) continue;
            const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
            XDestroyImage(image);
            if (pixel == 0xFFFFFF) continue;
            m.shown = at;
            newest = i + 1;
        }
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(newest));
        pending.erase(std::remove_if(pending.begin(), pending.end(),
                                     [](const TMotion* m) { return bool(m->shown); }),
                      pending.end());
    }

    void Drain(std::chrono::milliseconds time) {
        std::deque<TMotion*> none;
        WaitUntil(TClock::now() + time, {}, none);
    }

    Display* display_;
    int damageEvent_ = 0;
    Damage damage_ = 0;

public:
    // How long each look at the pixels took: a motion's time is that of the DAMAGE event, and
    // its pixel may have turned within the look that confirmed it, so this bounds the error.
    std::vector<double> looks_;
};

std::optional<TWindowInfo> ParseReady(const std::string& line) {
    unsigned long long window = 0;
    int v[8];
    if (std::sscanf(line.c_str(), "ready %llu %d %d %d %d %d %d %d %d", &window, &v[0], &v[1],
                    &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) != 9)
        return std::nullopt;
    return TWindowInfo{Window(window), QPoint(v[0], v[1]), QPoint(v[4], v[5]), QPoint(v[6], v[7]),
                       QSize(v[2], v[3])};
}

// ---- start-up ----

// Exec to the first frame of the canvas: from just before the process is started until the
// canvas's middle shows white on the screen while a point of the panel shows neither the black
// of the root nor white. The root is made black first.
class TStartupProbe {
public:
    explicit TStartupProbe(Display* display) : display_(display) {
        const Window root = DefaultRootWindow(display_);
        XSetWindowBackground(display_, root, BlackPixel(display_, DefaultScreen(display_)));
        XClearWindow(display_, root);
        XSync(display_, False);
    }

    // Milliseconds to the first frame, or nothing when none came within the timeout.
    std::optional<double> FirstFrame(const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& env,
                                     QPoint canvasOnScreen, QSize canvas) {
        const QPoint middle = canvasOnScreen + QPoint(canvas.width() / 2, canvas.height() / 2);
        const QPoint panel = canvasOnScreen + QPoint(-100, 458);
        const auto start = TClock::now();
        TChild child = Start(args, env);
        std::optional<double> result;
        // Damage on the root does not report what its windows' children draw: the screen is
        // read every tenth of a millisecond instead, each read a round trip.
        while (!result && TClock::now() - start < std::chrono::seconds(20)) {
            const TClock::time_point at = TClock::now();
            if (Pixel(middle) == 0xFFFFFF) {
                const unsigned long p = Pixel(panel);
                if (p != 0 && p != 0xFFFFFF) result = Ms(at - start);
            }
            if (!result) usleep(100);
        }
        child.Stop();
        // Until the window has gone from the screen.
        for (int i = 0; i < 100 && Pixel(middle) != 0; ++i)
            usleep(10'000);
        return result;
    }

private:
    unsigned long Pixel(QPoint at) {
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), at.x(), at.y(), 1, 1,
                                  AllPlanes, ZPixmap);
        if (!image) return 0;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    Display* display_;
};

// Where a window's canvas shows on the screen, from the "ready" line it prints.
std::optional<std::pair<QPoint, QSize>>
CanvasOnScreen(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
               bool minimal) {
    TChild child = Start(args, env);
    const auto line = ReadLine(child.out, 20'000);
    child.Stop();
    if (!line) return std::nullopt;
    if (minimal) {
        int v[4];
        if (std::sscanf(line->c_str(), "ready %d %d %d %d", &v[0], &v[1], &v[2], &v[3]) != 4)
            return std::nullopt;
        return std::pair{QPoint(v[0], v[1]), QSize(v[2], v[3])};
    }
    const auto info = ParseReady(*line);
    if (!info) return std::nullopt;
    return std::pair{info->canvasOnScreen, info->canvas};
}

// The program against the minimal window with the same controls, started in turn.
bool MeasureStartup(Display* display, const std::string& self,
                    std::map<std::string, std::string> env, int rounds) {
    char folder[] = "/tmp/skrivel-startup-XXXXXX";
    if (!mkdtemp(folder)) return false;
    // A state and settings folder of its own: no recovery offered, no settings of the user's.
    env["XDG_STATE_HOME"] = std::string(folder) + "/state";
    env["XDG_CONFIG_HOME"] = std::string(folder) + "/config";
    const std::vector<std::string> program{SKRIVEL_PROGRAM}, minimal{SKRIVEL_MINIMAL_WINDOW};
    const auto programAt = CanvasOnScreen({self, "--serve=plain"}, env, false);
    const auto minimalAt = CanvasOnScreen(minimal, env, true);
    if (!programAt || !minimalAt) {
        std::fprintf(stderr, "startup: a window did not come up\n");
        return false;
    }
    TStartupProbe probe(display);
    std::vector<double> ours, theirs;
    // One start of each first, so that both find the files in the page cache.
    probe.FirstFrame(program, env, programAt->first, programAt->second);
    probe.FirstFrame(minimal, env, minimalAt->first, minimalAt->second);
    for (int i = 0; i < rounds; ++i) {
        if (const auto t = probe.FirstFrame(program, env, programAt->first, programAt->second))
            ours.push_back(*t);
        if (const auto t = probe.FirstFrame(minimal, env, minimalAt->first, minimalAt->second))
            theirs.push_back(*t);
    }
    std::filesystem::remove_all(folder);
    if (ours.empty() || theirs.empty()) {
        std::fprintf(stderr, "startup: no first frame seen\n");
        return false;
    }
    std::printf("\nExec to the first frame of the canvas, %d starts each, in turn\n", rounds);
    std::printf("  program         median %7.3f ms  p90 %7.3f ms  (%zu seen)\n",
                Quantile(ours, 0.5), Quantile(ours, 0.9), ours.size());
    std::printf("  minimal window  median %7.3f ms  p90 %7.3f ms  (%zu seen)\n",
                Quantile(theirs, 0.5), Quantile(theirs, 0.9), theirs.size());
    // Baseline: a minimal Qt Widgets window with the same controls, linking Widgets alone.
    AddRatioRow("startup_first_frame", Quantile(ours, 0.5), Quantile(theirs, 0.5), "ms", 1.3);
    return true;
}

struct TCase {
    std::string name;  // row name
    std::string serve; // which window
    double rate;       // motions a second
    int penWidth;
    int moveLength = 0; // pixels outward a motion, beyond the pen's reach; 0: just beyond it
};

int Measure(const std::string& self, int motions, int rounds, const std::string& only) {
    // A display of our own: Xvfb picks a free number and writes it to fd 3.
    int displayPipe[2];
    if (pipe(displayPipe) != 0) return 1;
    TChild server =
        Start({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, {},
              displayPipe[1]);
    close(displayPipe[1]);
    const auto number = ReadLine(displayPipe[0], 10'000);
    close(displayPipe[0]);
    if (!number) {
        std::fprintf(stderr, "Xvfb did not start\n");
        server.Stop();
        return 1;
    }
    const std::string displayName = ":" + *number;
    Display* display = nullptr;
    for (int i = 0; i < 50 && !display; ++i) {
        display = XOpenDisplay(displayName.c_str());
        if (!display) usleep(100'000);
    }
    if (!display) {
        server.Stop();
        return 1;
    }
    const std::map<std::string, std::string> env{
        {"DISPLAY", displayName}, {"QT_QPA_PLATFORM", "xcb"}, {"QT_ENABLE_HIGHDPI_SCALING", "0"}};
    TChild manager = Start({"openbox"}, env);
    sleep(1);
    TDriver driver(display);
    const auto [rttMedian, rttP99] = driver.RoundTrip();

    const TDrawSettings worst = HeavySettings(), byDefault = RosetteKaleidoscopeSettings(),
                        plain = PlainSettings();
    const std::vector<TCase> cases{
        {"floor", "floor", 500, worst.Pen.Width},
        {"worst", "worst", 500, worst.Pen.Width},
        {"default", "default", 500, byDefault.Pen.Width},
        {"plain", "plain", 500, plain.Pen.Width},
        {"lines", "lines", 500, plain.Pen.Width},
        {"pattern", "pattern", 500, plain.Pen.Width},
        {"floor_1khz", "floor", 1000, worst.Pen.Width},
        {"worst_1khz", "worst", 1000, worst.Pen.Width},
        // A fast drag: 20-pixel moves at 1,000 a second, each line of every copy its own.
        {"floor_fast", "floor", 1000, worst.Pen.Width, 20},
        {"worst_fast", "worst", 1000, worst.Pen.Width, 20},
    };
    std::map<std::string, TRunResult> results;
    std::map<std::string, std::vector<double>> roundMedians;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const TCase& c : cases) {
            if (!only.empty() && ("," + only + ",").find("," + c.name + ",") == std::string::npos)
                continue;
            TChild child = Start({self, "--serve=" + c.serve}, env);
            const auto line = ReadLine(child.out, 20'000);
            const auto info = line ? ParseReady(*line) : std::nullopt;
            if (!info) {
                std::fprintf(stderr, "%s: the window did not come up\n", c.name.c_str());
                child.Stop();
                ++failures;
                continue;
            }
            // A short sweep first: the first paints load what later ones reuse.
            driver.Run(child, *info, 20, c.rate, c.penWidth, c.moveLength, 100 + round);
            const TRunResult r =
                driver.Run(child, *info, motions, c.rate, c.penWidth, c.moveLength, round);
            child.Stop();
            TRunResult& all = results[c.name];
            all.motions += r.motions;
            all.latencies.insert(all.latencies.end(), r.latencies.begin(), r.latencies.end());
            all.lastLags.insert(all.lastLags.end(), r.lastLags.begin(), r.lastLags.end());
            roundMedians[c.name].push_back(Quantile(r.latencies, 0.5));
            std::printf("  round %d %-11s canvas %4dx%-4d %4d motions at %4.0f/s: %3zu shown, "
                        "median %.3f ms, p99 %.3f ms\n",
                        round + 1, c.name.c_str(), info->canvas.width(), info->canvas.height(),
                        r.motions, c.rate, r.latencies.size(), Quantile(r.latencies, 0.5),
                        Quantile(r.latencies, 0.99));
            std::fflush(stdout);
        }
    }
    bool startupFailed = false;
    if (only.empty() || ("," + only + ",").find(",startup,") != std::string::npos)
        startupFailed = !MeasureStartup(display, self, env, std::max(rounds * 4, 8));
    XCloseDisplay(display);
    manager.Stop();
    server.Stop();

    const auto median = [&](const std::string& n) { return Quantile(results[n].latencies, 0.5); };
    const auto p99 = [&](const std::string& n) { return Quantile(results[n].latencies, 0.99); };
    const auto shown = [&](const std::string& n) {
        const TRunResult& r = results[n];
        return r.motions ? 100.0 * double(r.latencies.size()) / r.motions : 0.0;
    };
    const auto spread = [&](const std::string& n) {
        const auto& v = roundMedians[n];
        return v.empty()
                   ? 0.0
                   : *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
    };
    std::printf("\nEvent to pixel, %d rounds of %d motions each, all windows in one run\n", rounds,
                motions);
    std::printf("  X round trip: median %.3f ms, p99 %.3f ms; a look at the pixels after a DAMAGE "
                "event (the error of each reading): median %.3f ms, p99 %.3f ms\n",
                rttMedian, rttP99, Quantile(driver.looks_, 0.5), Quantile(driver.looks_, 0.99));
    for (const TCase& c : cases)
        if (results.count(c.name))
            std::printf("  %-11s median %7.3f ms  p99 %7.3f ms  shown %5.1f%%  round medians "
                        "differ by %.3f ms\n",
                        c.name.c_str(), median(c.name), p99(c.name), shown(c.name), spread(c.name));

    const auto ran = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (!results.count(n)) return false;
        return true;
    };
    const double floorMedian = median("floor");
    const double worstRatio = floorMedian > 0 ? median("worst") / floorMedian : 0;
    const double worstP99Ratio = p99("floor") > 0 ? p99("worst") / p99("floor") : 0;
    if (startupFailed) ++failures;
    if (ran({"floor", "worst"})) {
        AddSummaryRow({"latency_worst", median("worst"), floorMedian, worstRatio, "ms",
                       "median <= 1.8x floor, p99 <= 4x",
                       floorMedian > 0 && worstRatio <= 1.8 && worstP99Ratio <= 4});
        AddRatioRow("latency_worst_p99", p99("worst"), p99("floor"), "ms", 4);
    }
    if (ran({"floor", "default"}))
        AddRatioRow("latency_default", median("default"), floorMedian, "ms", 1.3);
    if (ran({"floor", "plain"}))
        AddRatioRow("latency_plain", median("plain"), floorMedian, "ms", 1.3);
    if (ran({"floor", "pattern"}))
        AddRatioRow("latency_pattern", median("pattern"), floorMedian, "ms", 2);
    if (ran({"plain", "lines"}))
        AddSummaryRow({"latency_plain_vs_line_widget", median("plain"), median("lines"),
                       median("lines") > 0 ? median("plain") / median("lines") : 0, "ms",
                       "reported", true});
    if (ran({"floor_fast", "worst_fast"})) {
        // Shown: the motion's pixel turned to ink, seen by the look after a DAMAGE event, or a
        // later motion's did while it waited (drawn in the same frame).
        const double fastMedian = median("floor_fast");
        const double ratio = fastMedian > 0 ? median("worst_fast") / fastMedian : 0;
        const double p99Ratio = p99("floor_fast") > 0 ? p99("worst_fast") / p99("floor_fast") : 0;
        std::printf("  fast drag: worst %.2fx the floor's median, p99 %.2fx the floor's, %.1f%% "
                    "shown (floor %.1f%%)\n",
                    ratio, p99Ratio, shown("worst_fast"), shown("floor_fast"));
        AddSummaryRow({"latency_worst_fast", median("worst_fast"), fastMedian, ratio, "ms",
                       "median <= 2x floor, p99 <= 4x, >= 95 % shown",
                       fastMedian > 0 && ratio <= 2 && p99Ratio <= 4 && shown("worst_fast") >= 95});
        AddRatioRow("latency_worst_fast_p99", p99("worst_fast"), p99("floor_fast"), "ms", 4);
    }
    if (!ran({"floor_1khz", "worst_1khz"})) return failures ? 1 : 0;
    // Shown motions in percent; met when at least 95 % show and each sweep's last motion shows
    // within twice the floor's median latency at that rate.
    const double floor1k = median("floor_1khz");
    const double lag = Quantile(results["worst_1khz"].lastLags, 0.5);
    std::printf("  1 kHz: worst shows %.1f%% (floor %.1f%%), last motion of a sweep shown after "
                "%.3f ms (median of sweeps; floor median %.3f ms)\n",
                shown("worst_1khz"), shown("floor_1khz"), lag, floor1k);
    AddSummaryRow({"latency_keeps_up_1khz", shown("worst_1khz"), shown("floor_1khz"),
                   shown("floor_1khz") > 0 ? shown("worst_1khz") / shown("floor_1khz") : 0, "%",
                   ">= 95 % shown, last <= 2x floor median",
                   shown("worst_1khz") >= 95 && floor1k > 0 && lag <= 2 * floor1k});
    return failures ? 1 : 0;
}

} // namespace
} // namespace skrivel

int main(int argc, char** argv) {
    using namespace skrivel;
    // The program's own allocator settings, as its main makes them.
    SetAllocatorBounds();
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--serve=", 8) == 0) return Serve(argc, argv, argv[i] + 8);
    TakeSummaryFlag(argc, argv);
    int motions = 500, rounds = 3;
    std::string only; // --cases=floor,worst,... runs only those
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--cases=", 8) == 0) only = argv[i] + 8;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--motions=", 10) == 0) motions = std::atoi(argv[i] + 10);
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::atoi(argv[i] + 9);
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = 0;
    std::printf("bench_latency: event to pixel under Xvfb and openbox\n");
    const int rc = Measure(self, motions, rounds, only);
    WriteSummaryRows();
    return rc;
}

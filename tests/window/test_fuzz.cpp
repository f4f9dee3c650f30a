// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Random input into the real window, checking after every action that the window and the
// drawing are still sound. The run is fixed by a seed: SKRIVEL_FUZZ_SEED and SKRIVEL_FUZZ_EVENTS
// (the number of actions) choose another run; tools/fuzz runs long ones in the sanitized build.
#include "app/ApplicationInfo.h"
#include "app/TForm1.h"
#include "drawing/TGeometry.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TApplication.h"
#include "widgets/TControls.h"
#include "widgets/TImageControl.h"
#include "widgets/TPageControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// Qt's own entry points for input as the window system delivers it, as QTest uses them; these
// take positions in floating point, so positions no screen has can be given.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace skrivel {
namespace {

// Base 0 takes the base from the prefix, so "0x10" is read as 16 and "010" as 8. A variable that
// is unset, empty or not a number gives the value passed as otherwise.
std::uint64_t EnvironmentNumber(const char* name, std::uint64_t otherwise) {
    const QByteArray value = qgetenv(name);
    if (value.isEmpty()) return otherwise;
    bool ok = false;
    const qulonglong n = value.toULongLong(&ok, 0);
    return ok ? n : otherwise;
}

// Where the run is, kept in the file SKRIVEL_FUZZ_PROGRESS names, if any: a crash or a
// sanitizer's report ends the process before the test can say which action it was.
class TProgress {
public:
    // Without a path, or when the open fails, fd_ is negative and At and the destructor do
    // nothing. O_TRUNC drops what an earlier run left in the file.
    TProgress() {
        const QByteArray path = qgetenv("SKRIVEL_FUZZ_PROGRESS");
        if (!path.isEmpty()) fd_ = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    ~TProgress() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The line is always 54 bytes: 20 columns hold the largest 64-bit number, and the text around
    // the two numbers takes 14 more. It is written at offset 0 without buffering in the process,
    // so the last position is in the file even if the process dies in the action that follows. A
    // failed write is ignored; the ! is there because some compilers warn about the unused result
    // despite a plain cast to void.
    void At(std::uint64_t seed, std::int64_t action) {
        if (fd_ < 0) return;
        char line[96];
        // Fixed width, so each line overwrites the last one whole.
        const int n = std::snprintf(line, sizeof line, "seed %20llu action %20lld\n",
                                    (unsigned long long)seed, (long long)action);
        (void)!::pwrite(fd_, line, size_t(n), 0);
    }

private:
    int fd_ = -1;
};

// Expected error reports; anything else the program reports is a fault.
const QRegularExpression
    kExpectedError(QStringLiteral("^(Cannot create file .*|Stream write error(: .*)?|"
                                  "There is no default printer currently selected|"
                                  "Not enough memory for a \\d+ x \\d+ canvas|"
                                  "Not enough memory to go on with this stroke)$"),
                   QRegularExpression::DotMatchesEverythingOption);

// Drives the form with random actions. Run takes them one at a time and calls Check after each
// one, and Probe after every hundredth. An action that opens a dialog, a menu or a drag may not
// return until that ends, so timer_ ticks inside the nested event loop and OnTimer ends it from
// there. Act and the methods it calls choose with rng_, and AnswerDialog with dialogRng_. Log
// keeps the latest actions for Report.
class TFuzzer {
public:
    // The places in boxes_ are the numbers that the log and Check use for the boxes, so another
    // order changes what "box 2" means in a report. The connection captures this without a context
    // object, which holds because timer_ is a member and its connections end with it.
    TFuzzer(TWindowFixture& fixture, std::uint64_t seed)
        : form_(&fixture.Form()), seed_(seed), rng_(seed),
          dialogRng_(seed ^ 0x9E3779B97F4A7C15ull) {
        boxes_ = {form_->WidthUD, form_->RotateDegUD, form_->RotateTimesUD, form_->MirrorStartUD,
                  form_->MirrorAngleUD};
        checks_ = {form_->RotateCheck, form_->KaleidoscopeCheck, form_->Showborders,
                   form_->KeepCheck, form_->MirrorFillsCheck};
        buttons_ = {form_->ResetBtn, form_->UndoBtn, form_->RefreshBtn};
        focusable_ = {form_->WidthUD,           form_->RotateDegUD,
                      form_->RotateTimesUD,     form_->MirrorStartUD,
                      form_->MirrorAngleUD,     form_->RotateCheck,
                      form_->KaleidoscopeCheck, form_->Showborders,
                      form_->KeepCheck,         form_->MirrorFillsCheck,
                      form_->ResetBtn,          form_->UndoBtn,
                      form_->RefreshBtn,        form_->SaveBtn,
                      form_->PrintBtn,          form_->Memo1,
                      form_->PageControl1,      form_};
        QObject::connect(&timer_, &QTimer::timeout, [this] { OnTimer(); });
        timer_.start(5);
    }

    // Runs the actions; false at the first one after which something does not hold.
    bool Run(std::int64_t count) {
        // The counter is a member because Log, Report and Probe's log line need it too. When Run
        // stops early it stays at the failing action.
        for (index_ = 0; index_ < count; ++index_) {
            // Written before the action starts, so that after a crash the file names the action
            // that was under way.
            progress_.At(seed_, index_);
            // As a window manager gives the window back after a dialog or another program.
            // A minimised window takes no input until it is restored.
            if (!form_->isActiveWindow()) {
                // Only the minimised flag is cleared, so a window that was also maximised comes
                // back maximised.
                if (form_->isMinimized())
                    form_->setWindowState(form_->windowState() & ~Qt::WindowMinimized);
                // Through another window: Qt does not activate again a window that it still
                // counts as the focus window, as after the window was hidden for a zero size.
                other_.show();
                other_.activateWindow();
                // The activation has to be processed before the form asks for it back, or the
                // detour through other_ would have no effect.
                QCoreApplication::processEvents();
                form_->activateWindow();
                QCoreApplication::processEvents();
                other_.hide();
            }
            // OnTimer counts ticks only while inAction_ is set, and the count starts again here so
            // that each action has its full time before it is taken for stuck.
            inAction_ = true;
            stuckTicks_ = 0;
            // A window of no width or height is hidden and cannot be active: nothing reaches it
            // but a resize.
            if (form_->isActiveWindow())
                Act();
            else
                ResizeAction();
            // Handles what the action left in the queue, such as posted events, before Check looks
            // at the state. inAction_ is still set, so a nested loop that starts only here is also
            // brought to an end.
            QCoreApplication::processEvents();
            inAction_ = false;
            std::string broken = Check();
            // The first probe follows action 99, the next action 199. After a failed Check there
            // is no probe, so the report shows the first fault and the log ends with the action
            // that led to it.
            if (broken.empty() && probeEvery_ > 0 && index_ % probeEvery_ == probeEvery_ - 1)
                broken = Probe();
            if (!broken.empty()) {
                failure_ = broken;
                return false;
            }
        }
        // Buttons may still be down after the last action. Letting them go and checking once more
        // covers a fault that shows only when a stroke ends.
        ReleaseAll();
        QCoreApplication::processEvents();
        failure_ = Check();
        return failure_.empty();
    }

    std::string Report() const {
        std::ostringstream out;
        // Actions count from 0, so the replay needs one more than the index: a failure at action
        // 99 with seed 1 gives "tools/fuzz 1 100".
        out << "fuzz seed " << seed_ << ", action " << index_ << ": " << failure_
            << "\nreplay: tools/fuzz " << seed_ << ' ' << index_ + 1 << "\nlast actions:\n";
        for (const std::string& a : log_)
            out << "  " << a << '\n';
        return out.str();
    }

    // Figures for the summary line.
    std::int64_t Dialogs() const { return dialogs_; }
    std::int64_t Probes() const { return probes_; }
    std::int64_t Reports() const { return reports_; }

private:
    // ---- random choices ----

    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    // Both ends can come out, and lo must not be above hi; callers that work out their bounds, as
    // Probe does, have to make sure of that first.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    double Real(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng_);
    }
    // The list must not be empty, since Int would then be asked for a number between 0 and -1.
    template <typename T> T Pick(const std::vector<T>& v) {
        return v[std::size_t(Int(0, int(v.size()) - 1))];
    }

    // With tracing on, the line goes to stderr at once, so it is seen even when the process dies.
    // The list keeps the last 40 lines for Report.
    void Log(std::string what) {
        std::ostringstream line;
        line << '#' << index_ << ' ' << what;
        if (trace_) std::fprintf(stderr, "%s\n", line.str().c_str());
        log_.push_back(line.str());
        if (log_.size() > 40) log_.pop_front();
    }

    // 17 significant digits are enough to get the same double back, so a position copied from the
    // log is exact.
    static std::string Str(QPointF p) {
        std::ostringstream s;
        s.precision(17);
        s << '(' << p.x() << ", " << p.y() << ')';
        return s.str();
    }

    // A far-off coordinate, of either sign, up to 1e18.
    double Far() { return (Chance(0.5) ? 1 : -1) * std::pow(10.0, Real(3, 18)); }

    // A position in the window's coordinates: mostly on the canvas, also anywhere on the window,
    // just outside it, and far off.
    QPointF Position() {
        // Of 100 positions about 55 fall on the canvas, 20 on the window and 10 on the window or
        // up to 300 pixels around it. The other 15 draw x and y apart from each other, so a
        // far-off x can meet an ordinary y.
        const double r = Real(0, 1);
        const QRectF canvas = form_->Image1->geometry();
        const QRectF window = form_->rect();
        // For a QRectF, right() is left() plus the width, so the range ends one pixel past the
        // area. It is also never empty, even when the area has no width.
        const auto inside = [&](const QRectF& area) {
            return QPointF(Real(area.left(), area.right() + 1),
                           Real(area.top(), area.bottom() + 1));
        };
        QPointF p;
        if (r < 0.55)
            p = inside(canvas);
        else if (r < 0.75)
            p = inside(window);
        else if (r < 0.85)
            p = inside(window.adjusted(-300, -300, 300, 300));
        else
            p = QPointF(Chance(0.7) ? Far() : Real(-50, 2000),
                        Chance(0.7) ? Far() : Real(-50, 2000));
        // Mostly whole pixels, as a mouse gives.
        if (Chance(0.7)) p = QPointF(std::floor(p.x()), std::floor(p.y()));
        return p;
    }

    // Half the picks are left, 18 in 100 right, 12 middle and 20 one of the rarer buttons. Every
    // button that can come from here is also in the lists in ReleaseAll and MouseAction; one added
    // here alone would stay held for the rest of the run.
    Qt::MouseButton Button() {
        const double r = Real(0, 1);
        if (r < 0.5) return Qt::LeftButton;
        if (r < 0.68) return Qt::RightButton;
        if (r < 0.8) return Qt::MiddleButton;
        static const std::vector<Qt::MouseButton> others = {Qt::BackButton,   Qt::ForwardButton,
                                                            Qt::TaskButton,   Qt::ExtraButton4,
                                                            Qt::ExtraButton5, Qt::ExtraButton24};
        return Pick(others);
    }

    // ---- input ----

    // A mouse event as the window system delivers it, at a position in the window.
    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button) {
        // held_ changes before the event is built, because Qt's button state includes the button
        // in a press and leaves it out in a release.
        if (type == QEvent::MouseButtonPress) held_ |= button;
        if (type == QEvent::MouseButtonRelease) held_ &= ~Qt::MouseButtons(button);
        // Time moves on with every event, half the time by 1 to 40 and otherwise by 100 to 700, so
        // some presses follow closely on the last one and others come after a pause.
        timestamp_ += Int(0, 1) ? Int(1, 40) : Int(100, 700);
        QWindow* window = form_->windowHandle();
        if (!window) return;
        // The form's geometry leaves out the window frame, so adding its top left corner turns a
        // position in the window into one on the screen. A move names no button as its cause.
        qt_handleMouseEvent(window, at, at + QPointF(form_->geometry().topLeft()), held_,
                            type == QEvent::MouseMove ? Qt::NoButton : button, type, Qt::NoModifier,
                            int(timestamp_));
    }

    // A mouse event straight to the canvas, at any position at all, NaN included.
    void Direct(QEvent::Type type, QPointF at, Qt::MouseButton button) {
        // Buttons pressed this way are kept apart from held_: the event goes to the control and
        // not through the window, so the state that Qt keeps for the window does not include them.
        // sendEvent returns only when the canvas has handled the event.
        if (type == QEvent::MouseButtonPress) directHeld_ |= button;
        if (type == QEvent::MouseButtonRelease) directHeld_ &= ~Qt::MouseButtons(button);
        QMouseEvent event(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : button,
                          directHeld_, Qt::NoModifier);
        QCoreApplication::sendEvent(form_->Image1, &event);
    }

    // Sends a full stroke of the key to the window, from where Qt passes it to the widget with the
    // focus. Callers that mean a certain widget must give it the focus first.
    void Key(int key, Qt::KeyboardModifiers mods, const QString& text) {
        QWindow* window = form_->windowHandle();
        if (!window) return;
        qt_handleKeyEvent(window, QEvent::KeyPress, key, mods, text, false, 1);
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, mods, text, false, 1);
    }

    // Clicks a point inside the widget as the user does where the point is on top, else
    // sends the press and the release to the widget itself.
    void Click(QWidget* w, Qt::MouseButton button = Qt::LeftButton) {
        // For a widget of no width or height the point is drawn between 0 and 1, so the click
        // still has a position.
        const QPointF local(Real(0, std::max(1, w->width())), Real(0, std::max(1, w->height())));
        const QPointF at = w->mapTo(form_, local);
        if (w->isVisible() && form_->childAt(at.toPoint()) == w) {
            Mouse(QEvent::MouseButtonPress, at, button);
            Mouse(QEvent::MouseButtonRelease, at, button);
        } else {
            QTest::mouseClick(w, button, {}, local.toPoint());
        }
    }

    // Lets go of every button by the way it was pressed, through the window or straight at the
    // canvas. Mouse and Direct clear the button from their sets, so a second call right after
    // finds nothing to do. Releases through the window land at random positions, so a stroke may
    // end far off the canvas.
    void ReleaseAll() {
        for (Qt::MouseButton b :
             {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton,
              Qt::TaskButton, Qt::ExtraButton4, Qt::ExtraButton5, Qt::ExtraButton24}) {
            if (held_ & b) Mouse(QEvent::MouseButtonRelease, Position(), b);
            if (directHeld_ & b) Direct(QEvent::MouseButtonRelease, {0, 0}, b);
        }
    }

    // ---- actions ----

    void Act() {
        if (TotalPoints() > kMaxPoints || form_->Engine().StrokeCount() > kMaxStrokes) {
            // Keeps every redraw affordable, however long the run.
            Log("clear, the drawing is full");
            // Comes first so that the click on the button does not start with other buttons still
            // down and a stroke under way.
            ReleaseAll();
            Click(form_->ResetBtn);
            return;
        }
        // A huge window is soon resized again, so that a long run spends its time on input
        // and not on clearing and painting tens of millions of pixels.
        if (qint64(form_->width()) * form_->height() > 4000000 && Chance(0.1))
            return ResizeAction();
        const bool drawing = held_ & Qt::LeftButton;
        const bool typing = boxHasFocus();
        // One r serves both tests. With the left button down, 60 in 100 actions are moves, which
        // gives strokes more than a point or two. The typing test can then no longer succeed, as r
        // is at least 0.6, and the table below decides. Without the button, half the actions are
        // keys while a box has the focus.
        const double r = Real(0, 1);
        if (drawing && r < 0.6) return MouseMove();
        if (typing && r < 0.5) return TypeKey();
        // The limits are running sums in percent, so each action's share is the gap to the limit
        // before it: FillAction has 47 - 42 = 5. What is left above 93.2, that is 6.8, goes to
        // plain moves, and a new action inserted before that line takes its share from there.
        const double a = Real(0, 100);
        if (a < 38) return MouseAction();
        if (a < 42) return DirectAction();
        if (a < 47) return FillAction();
        if (a < 60) return TypeKey();
        if (a < 66) return FocusBox();
        if (a < 70) return TabOrFocus();
        if (a < 73) return PageAction();
        if (a < 78) return CheckAction();
        if (a < 84) return ButtonAction();
        if (a < 91) return SettingAction();
        if (a < 92.5) return ResizeAction();
        if (a < 92.9) return DialogAction();
        if (a < 93.2) {
            // Another program takes the focus for a moment.
            Log("another window");
            // The window is left showing. The next turn of Run finds the form inactive, hides this
            // window again and gives the form the input back.
            other_.show();
            other_.activateWindow();
            return;
        }
        return MouseMove();
    }

    bool boxHasFocus() const {
        // The focus can sit on the box itself or on the edit inside it, and both count as typing.
        QWidget* f = QApplication::focusWidget();
        for (TSpinEdit* b : boxes_)
            if (f == b || f == b->Edit()) return true;
        return false;
    }

    void MouseMove() {
        const QPointF at = Position();
        Log("move " + Str(at));
        Mouse(QEvent::MouseMove, at, Qt::NoButton);
    }

    void MouseAction() {
        const QPointF at = Position();
        Qt::MouseButton b = Button();
        const double r = Real(0, 1);
        // With a button down, 35 in 100 actions release one that is really held. The loop does not
        // stop at the first match, so with left and middle down it is the middle one. Otherwise b
        // is any button: it may be pressed while already down or released without a press, orders
        // that a real mouse seldom gives.
        if (held_ != Qt::NoButton && r < 0.35) {
            // Release one of the buttons held.
            for (Qt::MouseButton h : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton,
                                      Qt::BackButton, Qt::ForwardButton, Qt::TaskButton,
                                      Qt::ExtraButton4, Qt::ExtraButton5, Qt::ExtraButton24})
                if (held_ & h) b = h;
            Log("release " + std::to_string(int(b)) + ' ' + Str(at));
            Mouse(QEvent::MouseButtonRelease, at, b);
        } else if (r < 0.75) {
            Log("press " + std::to_string(int(b)) + ' ' + Str(at));
            Mouse(QEvent::MouseButtonPress, at, b);
        } else if (r < 0.85) {
            Log("release " + std::to_string(int(b)) + ' ' + Str(at));
            Mouse(QEvent::MouseButtonRelease, at, b);
        } else {
            Log("move " + Str(at));
            Mouse(QEvent::MouseMove, at, Qt::NoButton);
        }
    }

    void DirectAction() {
        const double inf = std::numeric_limits<double>::infinity();
        // 2147483648 and -2147483649 lie just outside the range of a 32-bit int, so code that
        // turns a position into an int without a bound meets them here. NaN fails every ordered
        // comparison, so a test such as x < 0 does not catch it.
        const std::vector<double> odd = {std::numeric_limits<double>::quiet_NaN(),
                                         inf,
                                         -inf,
                                         2147483648.0,
                                         -2147483649.0,
                                         1e18,
                                         -1e18,
                                         0.5,
                                         -0.5};
        const auto coordinate = [&] {
            return Chance(0.5) ? Pick(odd) : Chance(0.5) ? Far() : Real(-10, 1000);
        };
        const QPointF at(coordinate(), coordinate());
        // Moves are listed twice and so come up two times in five.
        const QEvent::Type type = Pick(std::vector<QEvent::Type>{
            QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseMove,
            QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick});
        const Qt::MouseButton b = Button();
        Log("direct " + std::to_string(int(type)) + " button " + std::to_string(int(b)) + ' ' +
            Str(at));
        // A double click is delivered as a second kind of press, so presses are as frequent as
        // moves. The log keeps the type that was drawn.
        Direct(type == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress : type, at, b);
    }

    void FillAction() {
        const QRectF canvas = form_->Image1->geometry();
        const QPointF at(std::floor(Real(canvas.left(), canvas.right() + 1)),
                         std::floor(Real(canvas.top(), canvas.bottom() + 1)));
        // Press and release come at the same whole pixel, so each of these is a complete click.
        // MouseAction on its own seldom releases a button where it was pressed.
        const Qt::MouseButton b = Chance(0.5) ? Qt::RightButton : Qt::MiddleButton;
        Log("fill " + std::to_string(int(b)) + ' ' + Str(at));
        Mouse(QEvent::MouseButtonPress, at, b);
        Mouse(QEvent::MouseButtonRelease, at, b);
    }

    void TypeKey() {
        const double r = Real(0, 1);
        if (r < 0.45) {
            // 25 of the 32 characters are digits, so most keys typed into a box give it a number
            // to work with. The others are signs, separators and the exponent letter. Three in ten
            // keys are any printable ASCII character instead.
            static const QString common = QStringLiteral("0123456789012345678901234-+., eE");
            const QChar c = Chance(0.7) ? common[Int(0, int(common.size()) - 1)]
                                        : QChar(char16_t(Int(0x20, 0x7E)));
            Log("type '" + QString(c).toStdString() + "'");
            // Qt's codes for letter keys are those of the capitals, so "e" goes out as the key E
            // with the text "e". For the other printable ASCII characters the key code is the
            // character's own.
            const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
            return Key(key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
        }
        if (r < 0.55) {
            // None of these is ASCII. The fourth takes two UTF-16 units, so it can be cut in half
            // by code that works on single QChars, and U+0661 counts as a digit in Unicode without
            // being one of 0 to 9.
            static const QStringList strange = {
                QStringLiteral("\u00E9"),     QStringLiteral("\u00DF"), QStringLiteral("\u4E2D"),
                QStringLiteral("\U0001F600"), QStringLiteral("\uFFFD"), QStringLiteral("\u05D0"),
                QStringLiteral("\u0661"),     QStringLiteral("\u200B"), QStringLiteral("\u00A0")};
            const QString text = strange[Int(0, int(strange.size()) - 1)];
            Log("type unicode " + text.toStdString());
            return Key(Qt::Key_unknown, Qt::NoModifier, text);
        }
        static const std::vector<std::pair<int, Qt::KeyboardModifiers>> special = {
            {Qt::Key_Backspace, {}},
            {Qt::Key_Delete, {}},
            {Qt::Key_Left, {}},
            {Qt::Key_Right, {}},
            {Qt::Key_Home, {}},
            {Qt::Key_End, {}},
            {Qt::Key_Up, {}},
            {Qt::Key_Down, {}},
            {Qt::Key_PageUp, {}},
            {Qt::Key_PageDown, {}},
            {Qt::Key_Return, {}},
            {Qt::Key_Enter, {}},
            {Qt::Key_Escape, {}},
            {Qt::Key_Tab, {}},
            {Qt::Key_Backtab, Qt::ShiftModifier},
            {Qt::Key_Space, {}},
            {Qt::Key_Insert, {}},
            {Qt::Key_F1, {}},
            {Qt::Key_Menu, {}},
            {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier},
            {Qt::Key_Y, Qt::ControlModifier},
            {Qt::Key_C, Qt::ControlModifier},
            {Qt::Key_V, Qt::ControlModifier},
            {Qt::Key_X, Qt::ControlModifier},
            {Qt::Key_Up, Qt::ShiftModifier},
            {Qt::Key_Down, Qt::AltModifier},
            {Qt::Key_Home, Qt::ShiftModifier},
            {Qt::Key_Tab, Qt::ControlModifier}};
        const auto [key, mods] = Pick(special);
        Log("key " + std::to_string(key) + " mods " + std::to_string(int(mods)));
        // The text depends on the key alone and not on the modifiers, so Ctrl+Tab carries a tab
        // character too. Keys outside these three go out without text.
        const QString text = key == Qt::Key_Space    ? QStringLiteral(" ")
                             : key == Qt::Key_Return ? QStringLiteral("\r")
                             : key == Qt::Key_Tab    ? QStringLiteral("\t")
                                                     : QString();
        Key(key, mods, text);
    }

    // Puts the focus into a box as the user does: by its page and a click, or by Tab.
    void FocusBox() {
        TSpinEdit* box = Pick(boxes_);
        Log("focus box " +
            std::to_string(std::find(boxes_.begin(), boxes_.end(), box) - boxes_.begin()));
        // In the other three cases out of ten the box may be on a page that is not showing. Click
        // then sends the mouse events to the box itself.
        if (Chance(0.7)) form_->PageControl1->SetActivePage(PageOf(box));
        if (Chance(0.6))
            Click(box);
        else
            box->setFocus(Chance(0.5) ? Qt::TabFocusReason : Qt::MouseFocusReason);
    }

    // A widget that lies on none of the pages gives 0, so callers can pass the result on to
    // SetActivePage without a test.
    int PageOf(QWidget* w) const {
        for (int i = 0; i < form_->PageControl1->PageCount(); ++i)
            if (form_->PageControl1->Page(i)->isAncestorOf(w)) return i;
        return 0;
    }

    void TabOrFocus() {
        if (Chance(0.5)) {
            const bool back = Chance(0.3);
            Log(back ? "backtab" : "tab");
            return Key(back ? Qt::Key_Backtab : Qt::Key_Tab,
                       back ? Qt::ShiftModifier : Qt::NoModifier, QString());
        }
        QWidget* w = Pick(focusable_);
        const Qt::FocusReason reason = Pick(std::vector<Qt::FocusReason>{
            Qt::MouseFocusReason, Qt::TabFocusReason, Qt::BacktabFocusReason, Qt::OtherFocusReason,
            Qt::ActiveWindowFocusReason, Qt::PopupFocusReason, Qt::ShortcutFocusReason});
        Log(std::string("set focus ") + w->metaObject()->className() + std::string(" reason ") +
            std::to_string(int(reason)));
        // Taking the focus away can leave no widget with it, a state in which keys have no field
        // to go to.
        if (Chance(0.1))
            w->clearFocus();
        else
            w->setFocus(reason);
    }

    void PageAction() {
        TPageControl* pages = form_->PageControl1;
        const double r = Real(0, 1);
        if (r < 0.4) {
            // One time in ten the index is from a list with -1 and both ends of int, values that
            // no page has.
            const int index = Chance(0.9) ? Int(0, pages->PageCount() - 1)
                                          : Pick(std::vector<int>{-1, 4, 1000, INT_MIN, INT_MAX});
            Log("page " + std::to_string(index));
            pages->SetActivePage(index);
        } else if (r < 0.8) {
            const int index = Int(0, pages->PageCount() - 1);
            Log("click tab " + std::to_string(index));
            const QRect tab = pages->TabRect(index);
            // TabRect is in the page control's coordinates, while Mouse takes positions in the
            // form.
            const QPointF at = pages->mapTo(form_, QPointF(tab.center()));
            Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
            Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton);
        } else {
            Log("arrow on the tabs");
            // The arrow goes to the widget with the focus, so the page control needs it before the
            // key is sent.
            pages->setFocus(Qt::TabFocusReason);
            Key(Chance(0.5) ? Qt::Key_Left : Qt::Key_Right, Qt::NoModifier, QString());
        }
    }

    void CheckAction() {
        QCheckBox* check = Pick(checks_);
        Log("check " + check->text().toStdString());
        // Four times in ten the page stays as it is, so a check box may be worked while it is out
        // of sight.
        if (Chance(0.6)) form_->PageControl1->SetActivePage(PageOf(check));
        if (Chance(0.8)) {
            Click(check);
        } else {
            check->setFocus(Qt::TabFocusReason);
            Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        }
    }

    void ButtonAction() {
        QPushButton* button = Pick(buttons_);
        Log("button " + button->text().toStdString());
        Click(button);
    }

    void SettingAction() {
        TSpinEdit* box = Pick(boxes_);
        const int index = int(std::find(boxes_.begin(), boxes_.end(), box) - boxes_.begin());
        const double r = Real(0, 1);
        if (r < 0.5) {
            // The ends of the range come up far more often than an even draw would give them: 30
            // in 100 values are the minimum, 30 the maximum, and the rest lie anywhere between.
            const int value = Chance(0.6) ? (Chance(0.5) ? box->minimum() : box->maximum())
                                          : Int(box->minimum(), box->maximum());
            Log("set box " + std::to_string(index) + " to " + std::to_string(value));
            box->setValue(value);
        } else {
            static const QStringList typed = {
                "0",  "1",   "360", "-1", "99999999999", "-2147483648", "100",        "180",
                "10", "1e9", "",    " 7", "0x10",        "3.5",         "00000000045"};
            const QString text = typed[Int(0, int(typed.size()) - 1)];
            Log("type into box " + std::to_string(index) + ": \"" + text.toStdString() + "\"");
            form_->PageControl1->SetActivePage(PageOf(box));
            box->setFocus(Qt::MouseFocusReason);
            // Selects what the box shows, so that the typed characters replace it and are not
            // added to it.
            Key(Qt::Key_A, Qt::ControlModifier, QString());
            for (QChar c : text)
                Key(c.isLetter() ? c.toUpper().unicode() : c.unicode(), Qt::NoModifier, QString(c));
            // Return and Tab are drawn independently, so about a quarter of the entries end with
            // neither and leave the text in the box as it was typed, with the focus still there.
            if (Chance(0.5)) Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            if (Chance(0.5)) Key(Qt::Key_Tab, Qt::NoModifier, QString());
        }
    }

    void ResizeAction() {
        const double r = Real(0, 1);
        if (r < 0.12) {
            Log("maximise");
            form_->showMaximized();
        } else if (r < 0.22) {
            Log("normal");
            form_->showNormal();
        } else if (r < 0.27) {
            Log("minimise");
            form_->showMinimized();
        } else if (r < 0.3) {
            Log("full screen");
            form_->showFullScreen();
        } else {
            // Of 100 sides about 15 are 0 to 3 pixels, 70 ordinary, 10 large and 5 between 4000
            // and 8000. At worst that makes 8000 x 8000, or 64 million pixels, which is far over
            // the limit at which Act starts to favour another resize. A side of 0 makes Run go on
            // with resizes alone until the window can be active again.
            const auto side = [&] {
                const double s = Real(0, 1);
                if (s < 0.15) return Int(0, 3);
                if (s < 0.85) return Int(100, 1600);
                if (s < 0.95) return Int(1600, 4000);
                return Chance(0.5) ? 8000 : Int(4000, 8000);
            };
            const int w = side(), h = side();
            Log("resize " + std::to_string(w) + " x " + std::to_string(h));
            form_->resize(w, h);
        }
    }

    void DialogAction() {
        QWidget* w = Pick(std::vector<QWidget*>{form_->ColorRect, form_->FillColorRect,
                                                form_->Label7, form_->SaveBtn, form_->PrintBtn});
        Log(std::string("dialog from ") + w->metaObject()->className());
        if (Chance(0.7)) form_->PageControl1->SetActivePage(0);
        // A modal dialog run from the click keeps this call from returning. OnTimer, ticking in
        // the dialog's own event loop, answers it and lets the action go on.
        Click(w);
    }

    // ---- dialogs, menus and drags, from the timer ----

    void OnTimer() {
        // A popup may lie over a dialog, so it is closed first and the dialog waits for a later
        // tick.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        // A modal widget that is already hidden is neither answered again nor counted. One that is
        // still showing at the next tick is counted a second time.
        if (modal && modal->isVisible()) {
            ++dialogs_;
            AnswerDialog(modal);
            return;
        }
        // A nested loop that no dialog or menu runs, as a drag of selected text does, waits for
        // the mouse: let go, and press Escape.
        if (inAction_ && ++stuckTicks_ > 40) {
            // Reached at the 41st tick of an action, about 200 ms in. Ticks that found a popup or
            // a dialog returned earlier and do not count. Starting again from 0 gives the loop the
            // same time to end before the next attempt.
            stuckTicks_ = 0;
            Key(Qt::Key_Escape, Qt::NoModifier, QString());
            ReleaseAll();
        }
    }

    void AnswerDialog(QWidget* modal) {
        // The choices in this method come from dialogRng_. With Chance they would use up numbers
        // of rng_, and the actions that follow would depend on how many dialogs were answered.
        const auto chance = [this](double p) {
            return std::uniform_real_distribution<double>(0, 1)(dialogRng_) < p;
        };
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // The title tells the program's own reports from other message boxes, which are
            // answered but not judged. An unexpected text is only stored here, since Check is what
            // makes a run fail.
            if (box->windowTitle() == kApplicationTitle) {
                ++reports_;
                if (!kExpectedError.match(box->text()).hasMatch()) unexpected_ << box->text();
            }
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->accept();
        } else if (auto* colors = qobject_cast<QColorDialog*>(modal)) {
            if (chance(0.5)) {
                // fromRgb ignores the top byte, so the colour is opaque whatever number is drawn.
                colors->setCurrentColor(QColor::fromRgb(
                    std::uniform_int_distribution<unsigned>(0, 0xFFFFFF)(dialogRng_)));
                colors->accept();
            } else {
                colors->reject();
            }
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            // Saving is limited to pictures below a million pixels, which keeps the files small:
            // 999 x 1000 can be saved, 1000 x 1000 is refused. The width is multiplied as a 64-bit
            // number.
            const QImage& image = form_->Canvas().Image();
            if (chance(0.5) && image.width() * qint64(image.height()) < 1000000 &&
                saveFolder_.isValid()) {
                // A few names, the longest a folder takes and one longer among them.
                // The dialog adds ".bmp": names of 5, 16, 249, 255 and 256 bytes.
                static const int lengths[] = {1, 12, 245, 251, 252};
                const int bytes = lengths[std::uniform_int_distribution<int>(0, 4)(dialogRng_)];
                files->selectFile(saveFolder_.path() + '/' + QString(bytes, QLatin1Char('s')));
                // The box is looked up by its object name inside the dialog. If it has no such box
                // or no Save button, nothing is clicked and the line after this ends the dialog.
                if (auto* buttons = files->findChild<QDialogButtonBox*>("buttonBox"))
                    if (QPushButton* save = buttons->button(QDialogButtonBox::Save)) save->click();
                // A dialog that did not accept the name is still showing. Without this the nested
                // loop would go on and each further tick would try again.
                if (files->isVisible()) files->reject();
            } else {
                files->reject();
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            // This case has to follow the others, because message boxes, colour dialogs and file
            // dialogs are all QDialogs and would match here.
            dialog->reject();
        } else {
            modal->close();
        }
    }

    // ---- what must hold ----

    std::int64_t TotalPoints() const {
        // LastIndex is the place of the last point, so a stroke with points 0 to 3 adds 4 and one
        // without points, at -1, adds nothing.
        std::int64_t n = 0;
        const TDrawingEngine& engine = form_->Engine();
        for (std::int32_t i = 0; i < engine.StrokeCount(); ++i)
            n += engine.Stroke(i).LastIndex() + 1;
        return n;
    }

    std::string Check() {
        // Gathers every rule that is broken and does not stop at the first. An empty text means
        // that all of them hold.
        std::ostringstream broken;
        // The window's own focus, also while it is not the active window.
        QWidget* focus = form_->focusWidget();
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            TSpinEdit* box = boxes_[i];
            const int v = box->value();
            if (v < box->minimum() || v > box->maximum())
                broken << "box " << i << " holds " << v << " outside " << box->minimum() << ".."
                       << box->maximum() << "; ";
            // Only the box being typed in may show anything else.
            if (focus != box && focus != box->Edit() && box->text() != QString::number(v))
                broken << "box " << i << " shows \"" << box->text().toStdString() << "\" but holds "
                       << v << "; ";
        }
        // Both sides are read after the events have been processed, so a change to a control must
        // have reached the engine by then.
        const TDrawSettings shown = form_->CurrentSettings();
        const TDrawSettings& pushed = form_->Engine().Settings();
        if (shown != pushed) broken << "the engine's settings are not the controls'; ";

        const TDrawingEngine& engine = form_->Engine();
        if (engine.StrokeCount() < 0) broken << "stroke count " << engine.StrokeCount() << "; ";
        for (std::int32_t i = 0; i < engine.StrokeCount(); ++i) {
            const TSegments& s = engine.Stroke(i);
            if (s.LastIndex() < 0) broken << "stroke " << i << " has no points; ";
            if (s.PenWidth < 1 || s.PenWidth > 10)
                broken << "stroke " << i << " has pen width " << s.PenWidth << "; ";
        }
        // Each fill in its place among the strokes, in order.
        std::uint32_t before = 0;
        // StrokesBefore may stay the same or grow, up to the number of strokes. With three
        // strokes, fills at 0, 2, 2, 3 pass, while 2, 1 is out of order and 4 points past the last
        // stroke.
        for (const TFillRecord& fill : engine.Fills()) {
            if (fill.StrokesBefore < before ||
                fill.StrokesBefore > std::uint32_t(engine.StrokeCount()))
                broken << "a fill after " << fill.StrokesBefore << " of " << engine.StrokeCount()
                       << " strokes; ";
            before = fill.StrokesBefore;
        }
        const QSize canvas = form_->Canvas().Image().size();
        const QSize control = form_->Image1->size();
        if (canvas != control)
            broken << "canvas " << canvas.width() << " x " << canvas.height() << ", control "
                   << control.width() << " x " << control.height() << "; ";
        // Integer division rounds down, so a canvas of 37 x 23 has its centre at 18, 11.
        if (engine.Centre() != QPoint(canvas.width() / 2, canvas.height() / 2))
            broken << "centre " << engine.Centre().x() << ", " << engine.Centre().y()
                   << " on a canvas of " << canvas.width() << " x " << canvas.height() << "; ";
        // Code that sets an override cursor has to restore it before the action ends, even when it
        // leaves early through an error.
        if (QGuiApplication::overrideCursor()) broken << "a cursor is left over the application; ";
        for (const QString& text : unexpected_)
            broken << "reported \"" << text.toStdString() << "\"; ";
        unexpected_.clear();
        return broken.str();
    }

    // Draws a short horizontal stroke on the canvas and checks that exactly its live segments
    // appear, in the pen's colour, and nothing else changes where no copies are drawn.
    std::string Probe() {
        // A button still down from earlier actions would mix its stroke with the probe's, so all
        // are released and the events handled before the strokes are counted.
        ReleaseAll();
        QCoreApplication::processEvents();
        if (form_->isMinimized()) return {};
        const QSize size = form_->Canvas().Image().size();
        // The smallest size lets the ranges below hold: at width 64 x0 can only be 8, and at
        // height 32 y is 12 to 19. The last point, x0 + 36, then stays at least 20 pixels from the
        // right edge, which leaves room for the widest pen. An empty result here means that
        // nothing was tested.
        if (size.width() < 64 || size.height() < 32) return {};
        ++probes_;
        const int x0 = Int(8, size.width() - 56), y = Int(12, size.height() - 13);
        Log("probe at " + std::to_string(x0) + ", " + std::to_string(y));
        const std::int32_t before = form_->Engine().StrokeCount();
        const QPoint points[] = {{x0, y}, {x0 + 12, y}, {x0 + 24, y}, {x0 + 36, y}};
        Direct(QEvent::MouseButtonPress, points[0], Qt::LeftButton);
        Direct(QEvent::MouseMove, points[1], Qt::NoButton);
        // Taken when the first segment is already there, so the comparison below covers only the
        // two segments from x0 + 12 to x0 + 36. copy() gives an image of its own, which later
        // drawing on the canvas does not change.
        const QImage start = form_->Canvas().Image().copy();
        Direct(QEvent::MouseMove, points[2], Qt::NoButton);
        Direct(QEvent::MouseMove, points[3], Qt::NoButton);
        Direct(QEvent::MouseButtonRelease, points[3], Qt::LeftButton);
        QCoreApplication::processEvents();

        std::ostringstream broken;
        const TDrawingEngine& engine = form_->Engine();
        if (engine.Drawing()) broken << "still drawing after the release; ";
        // With any other count the last stroke need not be the probe's, so the checks after this
        // would look at the wrong one.
        if (engine.StrokeCount() != before + 1) {
            broken << "the probe made " << engine.StrokeCount() - before << " strokes; ";
            return broken.str();
        }
        const TSegments& stroke = engine.Stroke(engine.StrokeCount() - 1);
        const QPoint c = engine.Centre();
        if (stroke.LastIndex() != 3)
            broken << "the probe has " << stroke.LastIndex() + 1 << " points; ";
        // The smaller of the two bounds keeps k inside both the four points sent and the points
        // recorded.
        for (int k = 0; k <= std::min(3, stroke.LastIndex()); ++k) {
            // Strokes hold offsets from the centre. On a canvas of 400 x 300 with its centre at
            // 200, 150, a press at 100, 100 must be recorded as -100, -50.
            const TStrokePoint whole = WholePoint(stroke.Points[std::size_t(k)]);
            if (QPoint(whole.X, whole.Y) != points[std::size_t(k)] - c)
                broken << "probe point " << k << " recorded off its place; ";
        }
        const TColor penColor = stroke.Color;
        const int penWidth = stroke.PenWidth;
        if (penColor != form_->ColorRect->Color() || penWidth != form_->WidthUD->value())
            broken << "the probe's pen is not the controls'; ";

        const QImage& now = form_->Canvas().Image();
        // The top byte is set on both sides of the comparison, so only red, green and blue decide.
        const QRgb ink = ColorToRgb(penColor) | 0xFF000000u;
        for (int x = x0 + 13; x <= x0 + 35; ++x)
            if ((now.pixel(x, y) | 0xFF000000u) != ink) {
                broken << "no ink at " << x << ", " << y << " on the probe's live segments; ";
                break;
            }
        const TDrawSettings& s = engine.Settings();
        // Copies rightly change pixels elsewhere, so with them on only the ink on the line itself
        // is checked. Rotation with 0 times draws none and does not count.
        const bool copies = (s.Rotation.Active && s.Rotation.Times > 0) || s.Kaleidoscope.Active;
        if (!copies) {
            // The pen reaches at most half its width (rounded up) past the segments' ends.
            const int reach = int(PenReach(penWidth));
            // Both corners belong to the rectangle. With x0 = 8, y = 20 and a reach of 5 it covers
            // x from 15 to 49 and y from 15 to 25.
            const QRect drawn(QPoint(x0 + 12 - reach, y - reach),
                              QPoint(x0 + 36 + reach, y + reach));
            std::int64_t outside = 0;
            for (int yy = 0; yy < now.height(); ++yy) {
                // Reading the lines as QRgb needs 32-bit pixels, and using one pair of indexes
                // needs images of equal size. The second holds as long as the canvas is not
                // resized during the probe.
                const auto* a = reinterpret_cast<const QRgb*>(start.constScanLine(yy));
                const auto* b = reinterpret_cast<const QRgb*>(now.constScanLine(yy));
                for (int xx = 0; xx < now.width(); ++xx)
                    if (a[xx] != b[xx] && !drawn.contains(xx, yy)) ++outside;
            }
            if (outside) broken << outside << " pixels changed away from the probe; ";
        }
        return broken.str();
    }

    // Act compares these limits before it chooses an action, so the drawing can go past them by
    // what one action or a probe adds.
    static constexpr std::int64_t kMaxPoints = 1500;
    static constexpr std::int32_t kMaxStrokes = 80;

    // Belongs to the fixture, which must outlive the fuzzer; the test declares the fixture first
    // for that reason.
    TForm1* form_;
    std::uint64_t seed_;
    std::mt19937_64 rng_;
    std::mt19937_64 dialogRng_;
    // The number of actions from one probe to the next; 0 turns probes off.
    int probeEvery_ = 100;
    // SKRIVEL_FUZZ_TRACE=1 writes every action as it is taken, for a replay.
    bool trace_ = EnvironmentNumber("SKRIVEL_FUZZ_TRACE", 0) != 0;
    std::int64_t index_ = 0;
    Qt::MouseButtons held_;
    Qt::MouseButtons directHeld_;
    std::uint64_t timestamp_ = 1000;
    bool inAction_ = false;
    int stuckTicks_ = 0;
    std::vector<TSpinEdit*> boxes_;
    std::vector<QCheckBox*> checks_;
    std::vector<QPushButton*> buttons_;
    std::vector<QWidget*> focusable_;
    QTimer timer_;
    // Has no parent, so it is a window of its own that can take the activation away from the form.
    QWidget other_;
    // The folder and the pictures saved in it are removed together with the fuzzer.
    QTemporaryDir saveFolder_;
    QStringList unexpected_;
    std::deque<std::string> log_;
    std::string failure_;
    TProgress progress_;
    std::int64_t dialogs_ = 0;
    std::int64_t probes_ = 0;
    std::int64_t reports_ = 0;
};

TEST(Fuzz, RandomInputKeepsTheWindowAndTheDrawingSound) {
    const std::uint64_t seed = EnvironmentNumber("SKRIVEL_FUZZ_SEED", 1);
    const auto events = std::int64_t(EnvironmentNumber("SKRIVEL_FUZZ_EVENTS", 20000));
    std::printf("fuzz seed %llu, %lld actions\n", (unsigned long long)seed, (long long)events);
    // Flushed now so that the seed is already out if the process dies during the run.
    std::fflush(stdout);
    TWindowFixture fixture;
    ASSERT_TRUE(fixture.Show());
    TFuzzer fuzzer(fixture, seed);
    const bool sound = fuzzer.Run(events);
    std::printf("fuzz seed %llu: %lld actions, %lld probes, %lld dialogs, %lld error reports\n",
                (unsigned long long)seed, (long long)events, (long long)fuzzer.Probes(),
                (long long)fuzzer.Dialogs(), (long long)fuzzer.Reports());
    EXPECT_TRUE(sound) << fuzzer.Report();
}

} // namespace
} // namespace skrivel

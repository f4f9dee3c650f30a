// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window shows of the canvas: repaints cover only the changed tiles, so the picture on
// screen must still equal the canvas after every event.

#include "app/TForm1.h"
#include "app/TPatternPage.h"
#include "drawing/TPatternGroup.h"
#include "testkit/core/Paths.h"
#include "testkit/core/Pixels.h"
#include "testkit/core/Presets.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/CanvasRows.h"
#include "widgets/TControls.h"
#include "widgets/TDirectShow.h"
#include "widgets/TImageControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace skrivel {
namespace {

void Apply(TForm1& form, const TDrawSettings& s) {
    form.WidthUD->setValue(s.Pen.Width);
    form.RotateTimesUD->setValue(s.Rotation.Times);
    form.RotateCheck->setChecked(s.Rotation.Active);
    form.MirrorAngleUD->setValue(s.Kaleidoscope.MirrorAngle);
    form.KaleidoscopeCheck->setChecked(s.Kaleidoscope.Active);
    TWindowFixture::Settle();
}

// The canvas control as the window's backing store holds it: what the platform shows.
QImage OnScreen(TForm1& form) {
    TWindowFixture::Settle();
    const QRect place(form.Image1->mapTo(&form, QPoint(0, 0)), form.Image1->size());
    QWindow* window = form.windowHandle();
    return window->screen()
        ->grabWindow(form.winId(), place.x(), place.y(), place.width(), place.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

class Repaint : public ::testing::TestWithParam<TSettingsCase> {};

TEST_P(Repaint, ScreenEqualsTheCanvasAfterEveryEvent) {
    TWindowFixture window;
    ASSERT_TRUE(window.Show());
    TForm1& form = window.Form();
    Apply(form, GetParam().settings);
    TImageControl* image = form.Image1;
    const auto check = [&](const std::string& what) {
        const QImage& canvas = form.Canvas().Image();
        const QImage shown = OnScreen(form);
        ASSERT_EQ(shown.size(), canvas.size()) << what;
        ASSERT_EQ(DifferingPixels(shown, canvas), 0) << what;
    };
    check("at the start");
    // Hand steps, fast flicks and a jump from corner to corner, in two strokes, with fills,
    // an undo and a redraw between them.
    const QRect area(QPoint(0, 0), image->size());
    std::vector<QPoint> path = WanderingPath(60, area, 7);
    for (int i = 0; i < 8; ++i)
        path.push_back(path.back() + QPoint(i % 2 ? -90 : 70, i % 3 ? 40 : -60));
    path.push_back(QPoint(1, 1));
    path.push_back(QPoint(area.width() - 2, area.height() - 2));
    QTest::mousePress(image, Qt::LeftButton, {}, path[0]);
    check("after the press");
    for (std::size_t i = 1; i < path.size(); ++i) {
        QTest::mouseMove(image, path[i]);
        check("after move " + std::to_string(i));
    }
    QTest::mouseRelease(image, Qt::LeftButton, {}, path.back());
    check("after the release");
    QTest::mouseClick(image, Qt::RightButton, {}, QPoint(3, area.height() / 2));
    check("after a fill");
    const std::vector<QPoint> second = WanderingPath(20, area, 8);
    window.Drag(second);
    check("after the second stroke");
    form.UndoBtn->click();
    check("after an undo");
    form.RefreshBtn->click();
    check("after a redraw");
    // Smaller, then larger than before: the canvas is rescaled and redrawn.
    const QSize before = image->size();
    window.SizeForCanvas(before * 3 / 4);
    check("after shrinking");
    window.SizeForCanvas(before * 5 / 4);
    check("after growing");
    window.Drag(WanderingPath(10, QRect(QPoint(0, 0), image->size()), 9));
    check("after a stroke on the grown canvas");
}

INSTANTIATE_TEST_SUITE_P(Settings, Repaint, ::testing::ValuesIn(MoveCases()),
                         [](const auto& info) { return info.param.name; });

// A fast drag: long moves outward from the centre, sent one after another with no pause to show
// them, so that the changes of many moves, spread over the whole canvas, are shown at once. At
// the heaviest settings the copies of each line fan around the centre; under a wallpaper group
// with small cells each line's thousands of images lie scattered over every cell.
struct TFastDragCase {
    std::string name;
    TDrawSettings settings;
};

std::vector<TFastDragCase> FastDragCases() {
    TDrawSettings pattern = PlainSettings();
    pattern.Pattern = {true, std::uint8_t(TPatternGroupId::P6m), 60, 100, 100};
    return {{"heavy", HeavySettings()}, {"p6m", pattern}};
}

class FastDrag : public ::testing::TestWithParam<TFastDragCase> {};

TEST_P(FastDrag, ScreenEqualsTheCanvasAfterMovesFasterThanTheyAreShown) {
    TWindowFixture window;
    ASSERT_TRUE(window.Show());
    TForm1& form = window.Form();
    const TDrawSettings& s = GetParam().settings;
    Apply(form, s);
    form.PatternPage->GroupBox->setCurrentIndex(s.Pattern.Group);
    form.PatternPage->SizeUD->setValue(s.Pattern.CellSize);
    form.PatternPage->ActivateCheck->setChecked(s.Pattern.Active);
    TWindowFixture::Settle();
    TImageControl* image = form.Image1;
    const QPoint centre(image->width() / 2, image->height() / 2);
    const int reach = std::min(image->width(), image->height()) / 2 - 4;
    for (int sweep = 0; sweep < 3; ++sweep) {
        const double angle = 0.4 + 2.1 * sweep;
        QTest::mousePress(image, Qt::LeftButton, {}, centre + QPoint(30, 0));
        for (int r = 40; r < reach; r += 20)
            QTest::mouseMove(image, centre + QPoint(int(std::lround(r * std::cos(angle))),
                                                    int(std::lround(r * std::sin(angle)))));
        QTest::mouseRelease(image, Qt::LeftButton);
        const QImage shown = OnScreen(form);
        ASSERT_EQ(shown.size(), form.Canvas().Image().size());
        ASSERT_EQ(DifferingPixels(shown, form.Canvas().Image()), 0) << "after sweep " << sweep;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, FastDrag, ::testing::ValuesIn(FastDragCases()),
                         [](const auto& info) { return info.param.name; });

// Counts the events of one type that reach an object.
class TEventCounter : public QObject {
public:
    explicit TEventCounter(QEvent::Type type) : type_(type) {}
    int Count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) ++Count;
        return false;
    }

private:
    QEvent::Type type_;
};

// Something else happens halfway through a fast drag: the window is covered and uncovered, so
// that the toolkit shows what its buffer holds; another control repaints; a key that changes
// nothing, or one that undoes the stroke under way. The screen must equal the canvas halfway
// and at the end.
struct TInterruption {
    std::string name;
    std::function<void(TForm1&)> act;
};

// Covers the window with another and uncovers it, and waits for the window to be shown again.
void CoverAndUncover(TForm1& form) {
    TEventCounter exposes(QEvent::Expose);
    form.windowHandle()->installEventFilter(&exposes);
    QWidget over;
    over.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    over.setGeometry(form.geometry());
    over.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&over));
    over.hide();
    // Uncovered, the window is shown again from its buffer.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return exposes.Count > 0; }));
    }
    form.windowHandle()->removeEventFilter(&exposes);
}

std::vector<TInterruption> Interruptions() {
    return {
        {"covered", CoverAndUncover},
        {"another_control_repaints",
         [](TForm1& form) {
             form.RotateTimesUD->setValue(form.RotateTimesUD->value() + 1);
             form.RotateTimesUD->repaint();
         }},
        {"a_key", [](TForm1& form) { QTest::keyClick(&form, Qt::Key_Shift); }},
        {"undo", [](TForm1& form) { QTest::keySequence(&form, QKeySequence::Undo); }},
    };
}

class Interrupted : public ::testing::TestWithParam<TInterruption> {};

TEST_P(Interrupted, ScreenEqualsTheCanvasWhenSomethingElseHappensDuringAFastDrag) {
    TWindowFixture window;
    ASSERT_TRUE(window.Show());
    TForm1& form = window.Form();
    Apply(form, HeavySettings());
    TImageControl* image = form.Image1;
    const QPoint centre(image->width() / 2, image->height() / 2);
    const int reach = std::min(image->width(), image->height()) / 2 - 4;
    const auto check = [&](const std::string& what) {
        const QImage shown = OnScreen(form);
        ASSERT_EQ(shown.size(), form.Canvas().Image().size()) << what;
        ASSERT_EQ(DifferingPixels(shown, form.Canvas().Image()), 0) << what;
    };
    // A first stroke, so that an undo has something to go back to.
    window.Drag({centre + QPoint(-40, 10), centre + QPoint(-60, 30)});
    QTest::mousePress(image, Qt::LeftButton, {}, centre + QPoint(30, 0));
    const auto sweep = [&](int from, int to) {
        for (int r = from; r < to; r += 20)
            QTest::mouseMove(image, centre + QPoint(int(std::lround(r * 0.8)), r * 3 / 5));
    };
    sweep(40, reach / 2);
    GetParam().act(form);
    check("just after");
    sweep(reach / 2, reach);
    check("the drag going on");
    QTest::mouseRelease(image, Qt::LeftButton);
    check("after the release");
    CoverAndUncover(form);
    check("covered after the release");
}

INSTANTIATE_TEST_SUITE_P(Events, Interrupted, ::testing::ValuesIn(Interruptions()),
                         [](const auto& info) { return info.param.name; });

// Changed tiles go to the screen as fewer, wider rectangles where that costs less, never
// leaving a changed pixel out and never reaching past the changed area's bounding box.
TEST(MergedBands, CoverTheAreaInFewerRectanglesWhereCheaper) {
    const auto tiles = [](std::initializer_list<QPoint> at) {
        QRegion r;
        for (const QPoint p : at)
            r += QRect(p * 8, QSize(8, 8));
        return r;
    };
    struct TCase {
        const char* name;
        QRegion area;
        int mostRects;  // at most this many after merging
        int leastRects; // at least this many: far-off pieces stay apart
    };
    // A scattered ring of tiles, as the copies of one line at a high rotation count make.
    QRegion ring;
    for (int i = 0; i < 100; ++i)
        ring += QRect(
            QPoint(int(400 + 300 * std::cos(i * 0.0628)), int(400 + 300 * std::sin(i * 0.0628))) /
                8 * 8,
            QSize(16, 16));
    const TCase cases[] = {
        {"empty", QRegion(), 0, 0},
        {"one tile", tiles({{3, 4}}), 1, 1},
        {"a row with small gaps", tiles({{0, 0}, {2, 0}, {4, 0}, {6, 0}}), 1, 1},
        {"a column of tiles", tiles({{5, 0}, {5, 1}, {6, 2}, {5, 3}}), 1, 1},
        {"two tiles far apart", tiles({{0, 0}, {900, 0}}), 2, 2},
        {"two rows far apart", tiles({{0, 0}, {0, 500}}), 2, 2},
        {"a ring of images", ring, 50, 1},
    };
    const auto pixels = [](const QRegion& r) {
        qint64 n = 0;
        for (const QRect& rect : r)
            n += qint64(rect.width()) * rect.height();
        return n;
    };
    for (const TCase& c : cases) {
        const QRegion merged = MergedBands(c.area);
        // The pixels the rectangles cover, each once: none overlaps another.
        QRegion covered;
        for (const QRect& r : merged)
            covered += r;
        EXPECT_EQ(pixels(covered), pixels(merged)) << c.name << ": rectangles overlap";
        EXPECT_TRUE(covered.intersected(c.area) == c.area) << c.name << ": a pixel left out";
        EXPECT_TRUE(covered.subtracted(c.area.boundingRect()).isEmpty())
            << c.name << ": past the bounding box";
        EXPECT_LE(merged.rectCount(), std::min(c.mostRects, c.area.rectCount()))
            << c.name << ", of " << c.area.rectCount();
        EXPECT_GE(merged.rectCount(), c.leastRects) << c.name;
        // Never more pixels than the rectangles saved are worth.
        EXPECT_LE(pixels(merged),
                  pixels(c.area) + (c.area.rectCount() - merged.rectCount()) * kRectangleCost)
            << c.name;
    }
}

// Counts the paint events a widget gets.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

// Whether the X server the tests run under, if any, takes images from shared memory.
#ifdef SKRIVEL_X11_WITHOUT_SHARED_MEMORY
constexpr bool kServerShares = false;
#else
constexpr bool kServerShares = true;
#endif

// On X a move's change goes straight to the screen, all but one in 64, unless the environment
// asks for the usual repaint or the server takes no shared memory; elsewhere every change is a
// repaint. Either way the screen shows the canvas.
class ShowWay : public ::testing::TestWithParam<bool> {
protected:
    // Unasked, the way the application chose as it started.
    void SetUp() override {
        if (!GetParam()) return;
        qputenv("SKRIVEL_REPAINT_ALWAYS", "1");
        TDirectShow::Choose();
    }
    void TearDown() override {
        if (!GetParam()) return;
        qunsetenv("SKRIVEL_REPAINT_ALWAYS");
        TDirectShow::Choose();
    }
};

TEST_P(ShowWay, OnXMovesReachTheScreenWithoutARepaintUnlessAsked) {
    const bool direct =
        kServerShares && QGuiApplication::platformName() == QLatin1String("xcb") && !GetParam();
    TWindowFixture window;
    ASSERT_TRUE(window.Show());
    TForm1& form = window.Form();
    TImageControl* image = form.Image1;
    const std::vector<QPoint> path = WanderingPath(129, QRect(QPoint(0, 0), image->size()), 11);
    TPaintCounter counter;
    image->installEventFilter(&counter);
    QTest::mousePress(image, Qt::LeftButton, {}, path[0]);
    TWindowFixture::Settle();
    counter.Paints = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        QTest::mouseMove(image, path[i]);
        TWindowFixture::Settle();
    }
    const int moves = int(path.size()) - 1;
    if (direct)
        EXPECT_LE(counter.Paints, moves / 32) << "of " << moves << " moves";
    else
        EXPECT_GE(counter.Paints, moves) << "of " << moves << " moves";
    QTest::mouseRelease(image, Qt::LeftButton, {}, path.back());
    const QImage shown = OnScreen(form);
    ASSERT_EQ(shown.size(), form.Canvas().Image().size());
    EXPECT_EQ(DifferingPixels(shown, form.Canvas().Image()), 0);
    image->removeEventFilter(&counter);
}

INSTANTIATE_TEST_SUITE_P(RepaintAlways, ShowWay, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Asked" : "NotAsked"; });

// On X, where the server shares the program's memory, a drag's changes go to the screen from
// the canvas's own memory, also after the canvas is made anew by a resize; asked to copy, off
// X, or where the server cannot share memory, they never do. Either way the screen shows the
// canvas.
class SharedShow : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) qputenv("SKRIVEL_SHOW_BY_COPY", "1");
        TDirectShow::Choose();
    }
    void TearDown() override {
        qunsetenv("SKRIVEL_SHOW_BY_COPY");
        TDirectShow::Choose();
    }
};

TEST_P(SharedShow, ADragOnXShowsFromTheCanvasMemoryUnlessAsked) {
    const bool shared =
        kServerShares && QGuiApplication::platformName() == QLatin1String("xcb") && !GetParam();
    TWindowFixture window;
    ASSERT_TRUE(window.Show());
    TForm1& form = window.Form();
    TImageControl* image = form.Image1;
    for (const char* when : {"at first", "after a resize"}) {
        const std::vector<QPoint> path = WanderingPath(20, QRect(QPoint(0, 0), image->size()), 5);
        QTest::mousePress(image, Qt::LeftButton, {}, path[0]);
        for (std::size_t i = 1; i < path.size(); ++i)
            QTest::mouseMove(image, path[i]);
        TWindowFixture::Settle();
        EXPECT_EQ(image->ShowsFromCanvasMemory(), shared) << when;
        QTest::mouseRelease(image, Qt::LeftButton, {}, path.back());
        EXPECT_FALSE(image->ShowsFromCanvasMemory()) << when << ": only during a drag";
        const QImage shown = OnScreen(form);
        ASSERT_EQ(shown.size(), form.Canvas().Image().size()) << when;
        EXPECT_EQ(DifferingPixels(shown, form.Canvas().Image()), 0) << when;
        window.SizeForCanvas(image->size() * 7 / 8);
    }
}

INSTANTIATE_TEST_SUITE_P(ShowByCopy, SharedShow, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Asked" : "NotAsked"; });

} // namespace
} // namespace skrivel

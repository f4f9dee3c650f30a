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
#include <random>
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
    int step = 20; // pixels outward a move
};

std::vector<TFastDragCase> FastDragCases() {
    TDrawSettings pattern = PlainSettings();
    pattern.Pattern = {true, std::uint8_t(TPatternGroupId::P6m), 60, 100, 100};
    // Under a pattern each segment's thousands of images are drawn in bands of rows on the
    // pool: hand-sized moves, whose images end in the rows of the ones before, and a wide pen,
    // whose images reach across the bands' edges.
    TDrawSettings widePattern = pattern;
    widePattern.Pen.Width = 12;
    TDrawSettings smallCells = pattern;
    smallCells.Pattern = {true, std::uint8_t(TPatternGroupId::P4m), 90, 40, 40};
    return {{"heavy", HeavySettings()},
            {"p6m", pattern},
            {"p6m_by_hand", pattern, 5},
            {"p6m_wide_pen", widePattern},
            {"p4m_small_cells", smallCells, 7}};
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
        for (int r = 40; r < reach; r += GetParam().step)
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

// Worked out from the canvas's marks as they stand, the cover holds every marked pixel, once,
// within the marks' bounding box, whatever the marks: runs across the words of a row, the last
// column cut at the canvas's edge, rows the same over many lines and rows that differ. It costs
// no more to show than the marks as they are, nor than the cover of their 8-pixel tiles that
// the screen was sent before, and much less where rows of ink alternate with empty rows.
TEST(MergedBands, FromTheMarksCoverThemForLessThanTheirTiles) {
    struct TCase {
        const char* name;
        QSize size;
        std::function<void(TCanvas&)> draw;
        bool scattered = false;
    };
    const auto pixels = [](const QRegion& r) {
        qint64 n = 0;
        for (const QRect& rect : r)
            n += qint64(rect.width()) * rect.height();
        return n;
    };
    const auto cost = [&](const QRegion& r) { return pixels(r) + r.rectCount() * kRectangleCost; };
    const auto scattered = [](int lines, int width, int length) {
        return [=](TCanvas& canvas) {
            std::mt19937 random(3);
            std::uniform_int_distribution<int> x(-10, canvas.Width() + 10),
                y(-10, canvas.Height() + 10), step(-length, length);
            std::vector<TLine> all;
            for (int i = 0; i < lines; ++i) {
                const QPoint from(x(random), y(random));
                all.push_back({from, from + QPoint(step(random), step(random))});
            }
            canvas.DrawLines(all, {width, clBlue});
        };
    };
    // Short lines of a pen 3 wide on the points of a lattice, as a pattern's images lie: rows
    // of ink with rows of nothing between them.
    const auto lattice = [](TCanvas& canvas) {
        std::vector<TLine> all;
        for (int y = 13; y < canvas.Height(); y += 50)
            for (int x = 5; x < canvas.Width(); x += 20)
                all.push_back({QPoint(x, y + x % 3), QPoint(x + 3, y + x % 3 + 2)});
        canvas.DrawLines(all, {3, clBlue});
    };
    // The rectangles copied: the list's own array ends with the full expression.
    const auto fill = [](std::initializer_list<QRect> list) {
        return [rects = std::vector<QRect>(list)](TCanvas& canvas) {
            canvas.SetBrushColor(clRed);
            for (const QRect& r : rects)
                canvas.FillRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
        };
    };
    const TCase cases[] = {
        {"nothing", {300, 200}, [](TCanvas&) {}},
        {"one rectangle", {300, 200}, fill({QRect(17, 30, 40, 50)})},
        {"across a word of columns",
         {1300, 90},
         fill({QRect(500, 3, 30, 9), QRect(1020, 40, 9, 9)})},
        {"the last column, cut", {1277, 60}, fill({QRect(1270, 0, 7, 60), QRect(0, 59, 3, 1)})},
        {"two rows far apart", {900, 800}, fill({QRect(0, 0, 5, 1), QRect(880, 790, 20, 10)})},
        {"the whole canvas", {333, 222}, fill({QRect(0, 0, 333, 222)})},
        {"images all over", {1275, 950}, scattered(3400, 3, 6)},
        {"images in rows", {1275, 950}, lattice, true},
        {"a few wide lines", {1275, 950}, scattered(40, 10, 200)},
    };
    for (const TCase& c : cases) {
        TCanvas canvas(c.size.width(), c.size.height());
        canvas.TakeDirty();
        c.draw(canvas);
        const QRegion marks = canvas.DirtyRegion();
        const QRegion merged = MergedBands(canvas.DirtyRows());
        QRegion covered, tiles;
        for (const QRect& r : merged)
            covered += r;
        for (const QRect& r : marks)
            tiles +=
                QRect(QPoint(r.left(), r.top() / 8 * 8),
                      QPoint(r.right(), std::min(r.bottom() / 8 * 8 + 7, c.size.height() - 1)));
        EXPECT_EQ(covered.intersected(marks), marks) << c.name << ": a pixel left out";
        EXPECT_TRUE(covered.subtracted(marks.boundingRect()).isEmpty())
            << c.name << ": past the bounding box";
        EXPECT_EQ(pixels(covered), pixels(merged)) << c.name << ": rectangles overlap";
        EXPECT_LE(cost(merged), cost(marks)) << c.name;
        EXPECT_LE(cost(merged), cost(MergedBands(tiles))) << c.name;
        if (c.scattered) {
            EXPECT_LT(cost(merged) * 3, cost(MergedBands(tiles)) * 2) << c.name;
        }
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

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window shows of the canvas: repaints cover only the changed tiles, so the picture on
// screen must still equal the canvas after every event.

#include "app/TForm1.h"
#include "testkit/core/Paths.h"
#include "testkit/core/Pixels.h"
#include "testkit/core/Presets.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TControls.h"
#include "widgets/TDirectShow.h"
#include "widgets/TImageControl.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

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

// Counts the paint events a widget gets.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

// On X a move's change goes straight to the screen, all but one in 64, unless the environment
// asks for the usual repaint; elsewhere every change is a repaint. Either way the screen shows
// the canvas.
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
    const bool direct = QGuiApplication::platformName() == QLatin1String("xcb") && !GetParam();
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

} // namespace
} // namespace skrivel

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
#include "widgets/TImageControl.h"

#include <QCheckBox>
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

} // namespace
} // namespace skrivel

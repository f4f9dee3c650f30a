// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testkit/window/TWindowFixture.h"

#include "widgets/TImageControl.h"

#include <QCoreApplication>
#include <QTest>

namespace skrivel {

// Owns one window and drives it through its public face: QTest sends mouse events to Image1, and
// results are read back from the canvas. Showing and resizing end in Settle, so that queued events
// have run before the caller looks.
TWindowFixture::TWindowFixture() : form_(std::make_unique<TForm1>()) {}

TWindowFixture::TWindowFixture(std::unique_ptr<TForm1> form) : form_(std::move(form)) {}

TWindowFixture::~TWindowFixture() = default;

bool TWindowFixture::Show() {
    form_->show();
    form_->activateWindow();
    const bool active = QTest::qWaitForWindowActive(form_.get());
    Settle();
    return active;
}

// Handling an event may queue others, hence several rounds; the number is fixed, so this does not
// wait for timers yet to fire.
void TWindowFixture::Settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void TWindowFixture::Drag(std::initializer_list<QPoint> points) {
    Drag(std::vector<QPoint>(points));
}

void TWindowFixture::Drag(const std::vector<QPoint>& points) {
    // front and back need at least one point. A single point gives a press and a release without a
    // move.
    if (points.empty()) return;
    QTest::mousePress(form_->Image1, Qt::LeftButton, {}, points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        QTest::mouseMove(form_->Image1, points[i]);
    QTest::mouseRelease(form_->Image1, Qt::LeftButton, {}, points.back());
}

void TWindowFixture::Click(Qt::MouseButton button, QPoint at) {
    QTest::mouseClick(form_->Image1, button, {}, at);
}

QImage TWindowFixture::Picture() {
    return form_->Canvas().Image().copy();
}

QPoint TWindowFixture::Centre() const {
    return form_->Engine().Centre();
}

void TWindowFixture::ResizeOuter(int width, int height) {
    // resize takes the size without the frame. If the outer width is 816 and the inner 800, asking
    // for 1000 resizes to 984.
    const QSize frame = form_->OuterSize() - form_->size();
    form_->resize(width - frame.width(), height - frame.height());
    Settle();
}

void TWindowFixture::SizeForCanvas(QSize canvas) {
    // The window must have left the maximised state before ResizeOuter measures the frame.
    form_->setWindowState(Qt::WindowNoState);
    Settle();
    // The canvas follows the outer size by the fixed layout's ratios; invert them, rounding to
    // nearest.
    const auto outer = [](int size, int design, int designOuter) {
        // Adding half the divisor rounds to nearest: size 200, design 300 and designOuter 400 give
        // 80150 / 300 = 267.
        return (size * designOuter + design / 2) / design;
    };
    ResizeOuter(outer(canvas.width(), TForm1::kDesignImage.width(), TForm1::kDesignWidth),
                outer(canvas.height(), TForm1::kDesignImage.height(), TForm1::kDesignHeight));
}

} // namespace skrivel

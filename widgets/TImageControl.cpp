// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TImageControl.h"

#include "widgets/MousePixel.h"
#include "widgets/TAccessible.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace skrivel {

namespace {
QPoint PixelOf(const QMouseEvent* event) {
    return MousePixel(event->position());
}
} // namespace

TImageControl::TImageControl(std::shared_ptr<TCanvas> canvas, QWidget* parent)
    : QWidget(parent), canvas_(std::move(canvas)) {
    InstallAccessibleControls();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // Many changes within one event (a segment with hundreds of images) become one repaint of
    // the tiles they touched, done once control returns to the event loop: their bounding box
    // would be most of the canvas when the images spread around it.
    canvas_->SetOnChanged([this] {
        if (showPending_) return;
        showPending_ = true;
        QMetaObject::invokeMethod(this, &TImageControl::ShowChanges, Qt::QueuedConnection);
    });
}

TImageControl::~TImageControl() {
    canvas_->SetOnChanged(nullptr);
}

void TImageControl::ShowChanges() {
    showPending_ = false;
    const QRegion dirty = canvas_->TakeDirtyRegion();
    if (!dirty.isEmpty()) update(dirty);
}

void TImageControl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QImage& image = canvas_->Image();
    // Rect by rect: the bounding box of a scattered region is most of the canvas.
    const QRegion& area = event->region();
    for (const QRect& r : area.intersected(image.rect()))
        painter.drawImage(r.topLeft(), image, r);
    // Any part of the control the bitmap does not cover.
    const QRegion rest = area.subtracted(QRegion(image.rect()));
    for (const QRect& r : rest)
        painter.fillRect(r, Qt::white);
}

void TImageControl::mousePressEvent(QMouseEvent* event) {
    const QPoint p = PixelOf(event);
    emit MouseDown(event->button(), p.x(), p.y());
}

void TImageControl::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void TImageControl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = PixelOf(event);
    emit MouseMove(p.x(), p.y());
}

void TImageControl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = PixelOf(event);
    emit MouseUp(event->button(), p.x(), p.y());
}

} // namespace skrivel

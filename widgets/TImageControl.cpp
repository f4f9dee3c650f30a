// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TImageControl.h"

#include "widgets/CanvasRows.h"
#include "widgets/MousePixel.h"
#include "widgets/TDirectShow.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

namespace skrivel {

namespace {
QPoint PixelOf(const QMouseEvent* event) {
    return MousePixel(event->position());
}
} // namespace

TImageControl::TImageControl(std::shared_ptr<TCanvas> canvas, QWidget* parent)
    : QWidget(parent), canvas_(std::move(canvas)), direct_(TDirectShow::For(this, *canvas_)) {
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

QAccessibleInterface* TImageControl::MakeAccessible() {
    return new QAccessibleWidget(this, QAccessible::Canvas);
}

bool TImageControl::ShowsFromCanvasMemory() const {
    return direct_ && direct_->ShowsShared();
}

void TImageControl::ShowChanges() {
    showPending_ = false;
    // A fast drag at many images marks runs all over the canvas: to the display server, where
    // each rectangle is a request of its own, runs of their rows go as one rectangle each where
    // it spends less on them so, worked out from the marks themselves. A repaint copies the
    // changed pixels alone.
    if (direct_) {
        const QRegion merged = MergedBands(canvas_->DirtyRows());
        if (merged.isEmpty()) return;
        if (direct_->Show(canvas_->Image(), merged)) {
            canvas_->TakeDirty();
            return;
        }
    }
    const QRegion dirty = canvas_->TakeDirtyRegion();
    if (!dirty.isEmpty()) update(dirty);
}

void TImageControl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QImage& image = canvas_->Image();
    // Rect by rect: the bounding box of a scattered region is most of the canvas.
    const QRegion& area = event->region();
    const QRegion shown = area.intersected(image.rect());
    if (!CopyRows(painter, image, shown))
        for (const QRect& r : shown)
            painter.drawImage(r.topLeft(), image, r);
    // Any part of the control the bitmap does not cover.
    const QRegion rest = area.subtracted(QRegion(image.rect()));
    for (const QRect& r : rest)
        painter.fillRect(r, Qt::white);
}

bool TImageControl::CopyRows(QPainter& painter, const QImage& image, const QRegion& area) {
    // A move's tiles are a hundred or more rectangles; each drawImage clips against all of
    // them, which costs several times the copy. Where the painter draws straight into an image
    // of the canvas's format at the canvas's scale, the rows are copied into it instead.
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return false;
    auto* target = static_cast<QImage*>(device);
    const QTransform toDevice = painter.deviceTransform();
    // The painter took the image for itself when it began.
    if (!TakesRowsAsTheyAre(*target, image) || toDevice.type() > QTransform::TxTranslate)
        return false;
    const QPoint offset(qRound(toDevice.dx()), qRound(toDevice.dy()));
    const QRect into = target->rect().translated(-offset);
    for (const QRect& r : area)
        if (!into.contains(r)) return false;
    CopyRowsInto(*target, offset, image, area);
    return true;
}

void TImageControl::mousePressEvent(QMouseEvent* event) {
    const QPoint p = PixelOf(event);
    pressModifiers_ = event->modifiers();
    if (direct_) direct_->BeginDrag();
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
    if (direct_ && event->buttons() == Qt::NoButton) direct_->EndDrag();
}

} // namespace skrivel

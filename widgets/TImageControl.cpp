// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TImageControl.h"

#include "widgets/MousePixel.h"
#include "widgets/TAccessible.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <cstring>

namespace skrivel {

namespace {
QPoint PixelOf(const QMouseEvent* event) {
    return MousePixel(event->position());
}

// Whether the canvas's rows can be copied into the target image as they are: unscaled, and of
// the same format, or one with alpha, as X's window buffers have: the canvas is opaque, so its
// pixels read the same with or without alpha, premultiplied or not. A shared target would be
// copied on writing, and the copy never shown.
bool TakesRowsAsTheyAre(const QImage& target, const QImage& canvas) {
    if (!target.isDetached() || target.devicePixelRatio() != 1.0 ||
        canvas.devicePixelRatio() != 1.0)
        return false;
    if (target.format() == canvas.format()) return true;
    return canvas.format() == QImage::Format_RGB32 &&
           (target.format() == QImage::Format_ARGB32 ||
            target.format() == QImage::Format_ARGB32_Premultiplied);
}
} // namespace

TImageControl::TImageControl(std::shared_ptr<TCanvas> canvas, QWidget* parent)
    : QWidget(parent), canvas_(std::move(canvas)),
      direct_(QGuiApplication::platformName() == QLatin1String("xcb") &&
              qEnvironmentVariableIsEmpty("SKRIVEL_REPAINT_ALWAYS")) {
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
    if (dirty.isEmpty()) return;
    // Qt keeps the union of what went to the server straight until it next waits for it, and
    // every repaint of the usual kind starts that anew: one change in many goes that way, so
    // the union stays small.
    if (direct_ && ++changes_ % 64 != 0 && ShowDirectly(dirty)) return;
    update(dirty);
}

bool TImageControl::ShowDirectly(const QRegion& dirty) {
    // A repaint of the usual kind waits for the X server to finish reading whatever it was
    // sent before that overlaps, so that no half-painted picture shows: a round trip to the
    // server every move, as each move goes on from the last. The canvas only ever gets newer,
    // so a picture the server reads while the rows are copied in is newer, never torn back;
    // the changed rows go into the window's buffer and straight to the server, and the
    // buffer stays what a repaint would leave in it, for when the server asks for it again.
    QWidget* top = window();
    QWindow* handle = top->windowHandle();
    QBackingStore* store = top->backingStore();
    if (!handle || !store || !isVisible() || handle->devicePixelRatio() != 1.0) return false;
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return false;
    auto* target = static_cast<QImage*>(device);
    const QImage& image = canvas_->Image();
    if (!TakesRowsAsTheyAre(*target, image)) return false;
    // Where part of it is hidden, the usual repaint keeps the buffer right for when it shows.
    const QRegion shown = dirty.intersected(image.rect());
    if (shown.isEmpty() || shown.intersected(visibleRegion()) != shown) return false;
    const QPoint offset = mapTo(top, QPoint(0, 0));
    if (!target->rect().contains(shown.boundingRect().translated(offset))) return false;
    CopyInto(*target, offset, image, shown);
    store->flush(shown.translated(offset), handle);
    return true;
}

void TImageControl::CopyInto(QImage& target, QPoint offset, const QImage& image,
                             const QRegion& area) {
    const int bytes = image.depth() / 8;
    const qsizetype from = image.bytesPerLine(), to = target.bytesPerLine();
    uchar* bits = target.bits();
    for (const QRect& r : area) {
        const uchar* src = image.constScanLine(r.top()) + qsizetype(r.left()) * bytes;
        uchar* dst =
            bits + qsizetype(r.top() + offset.y()) * to + qsizetype(r.left() + offset.x()) * bytes;
        const std::size_t width = std::size_t(r.width()) * std::size_t(bytes);
        for (int y = 0; y < r.height(); ++y, src += from, dst += to)
            std::memcpy(dst, src, width);
    }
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
    CopyInto(*target, offset, image, area);
    return true;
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

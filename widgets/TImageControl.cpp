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
    // their bounding box, done once control returns to the event loop.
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
    const QRect dirty = canvas_->TakeDirty();
    if (!dirty.isEmpty()) update(dirty);
}

void TImageControl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QImage& image = canvas_->Image();
    const QRect area = event->rect();
    painter.drawImage(area.topLeft(), image, area);
    // Any part of the control the bitmap does not cover.
    const QRegion rest = QRegion(area).subtracted(QRegion(image.rect()));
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

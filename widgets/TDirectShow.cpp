// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TDirectShow.h"

#include "widgets/CanvasRows.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace skrivel {

namespace {
bool gChosen = false;
} // namespace

void TDirectShow::Choose() {
    gChosen = QGuiApplication::platformName() == QLatin1String("xcb") &&
              qEnvironmentVariableIsEmpty("SKRIVEL_REPAINT_ALWAYS");
}

std::unique_ptr<TDirectShow> TDirectShow::For(QWidget* control) {
    return gChosen ? std::make_unique<TDirectShow>(control) : nullptr;
}

bool TDirectShow::Show(const QImage& image, const QRegion& dirty) {
    // Qt keeps the union of what went to the server straight until it next waits for it, and
    // every repaint of the usual kind starts that anew: one change in many goes that way, so
    // the union stays small. Each such repaint waits for the server to finish all it was sent,
    // which in a fast drag at many images holds the next moves back: one in 1,024 (about a
    // second of a fast drag) keeps both the union small and those waits rare.
    constexpr unsigned kChangesPerRepaint = 1024;
    return ++changes_ % kChangesPerRepaint != 0 && ShowInBuffer(image, dirty);
}

bool TDirectShow::ShowInBuffer(const QImage& image, const QRegion& dirty) {
    // A repaint of the usual kind waits for the X server to finish reading whatever it was
    // sent before that overlaps, so that no half-painted picture shows: a round trip to the
    // server every move, as each move goes on from the last. The canvas only ever gets newer,
    // so a picture the server reads while the rows are copied in is newer, never torn back;
    // the changed rows go into the window's buffer and straight to the server, and the
    // buffer stays what a repaint would leave in it, for when the server asks for it again.
    QWidget* top = control_->window();
    QWindow* handle = top->windowHandle();
    QBackingStore* store = top->backingStore();
    if (!handle || !store || !control_->isVisible() || handle->devicePixelRatio() != 1.0)
        return false;
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return false;
    auto* target = static_cast<QImage*>(device);
    if (!TakesRowsAsTheyAre(*target, image)) return false;
    // Where part of it is hidden, the usual repaint keeps the buffer right for when it shows.
    const QRegion shown = dirty.intersected(image.rect());
    if (shown.isEmpty() || shown.intersected(control_->visibleRegion()) != shown) return false;
    const QPoint offset = control_->mapTo(top, QPoint(0, 0));
    if (!target->rect().contains(shown.boundingRect().translated(offset))) return false;
    CopyRowsInto(*target, offset, image, shown);
    store->flush(shown.translated(offset), handle);
    return true;
}

} // namespace skrivel

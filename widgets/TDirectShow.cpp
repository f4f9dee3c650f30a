// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TDirectShow.h"

#include "raster/TCanvas.h"
#include "widgets/CanvasRows.h"
#include "widgets/TSharedCanvas.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace skrivel {

namespace {
bool gChosen = false, gShared = false;

// The window's buffer as an image the canvas's rows go into as they are, or null.
QImage* BufferOf(QWidget* top, const QImage& image) {
    QBackingStore* store = top->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* target = static_cast<QImage*>(device);
    return TakesRowsAsTheyAre(*target, image) ? target : nullptr;
}

// Events that leave the canvas as it is during a drag: moves, and showing.
bool LeavesTheCanvas(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Expose:
        return true;
    default:
        return false;
    }
}
} // namespace

void TDirectShow::Choose() {
    // Where the server takes no shared memory (a remote display), the toolkit uploads only what
    // it painted itself from its buffer: rows copied in there would never reach the screen.
    gChosen = QGuiApplication::platformName() == QLatin1String("xcb") &&
              qEnvironmentVariableIsEmpty("SKRIVEL_REPAINT_ALWAYS") &&
              TSharedCanvas::ServerShares();
    gShared = gChosen && qEnvironmentVariableIsEmpty("SKRIVEL_SHOW_BY_COPY");
}

std::unique_ptr<TDirectShow> TDirectShow::For(QWidget* control, TCanvas& canvas) {
    return gChosen ? std::make_unique<TDirectShow>(control, canvas) : nullptr;
}

TDirectShow::TDirectShow(QWidget* control, TCanvas& canvas) : control_(control), canvas_(canvas) {}

TDirectShow::~TDirectShow() {
    // The window may be going: its buffer is not brought up to date.
    if (dragging_) {
        QCoreApplication::instance()->removeEventFilter(this);
        shared_->Settle();
    }
    // The memory there is goes when the canvas lets go of it; new sizes are the canvas's own.
    if (shared_) canvas_.SetPixelSource(nullptr);
}

bool TDirectShow::ShowsShared() const {
    return dragging_ && shared_ && shared_->Holds(canvas_.Image());
}

void TDirectShow::BeginDrag() {
    if (!gShared || dragging_) return;
    QWindow* handle = control_->window()->windowHandle();
    if (!handle) return;
    // Once, at the first drag rather than at the start: the window is up by then.
    if (!triedShared_) {
        triedShared_ = true;
        shared_ = TSharedCanvas::Open(std::uint32_t(handle->winId()));
    }
    if (!shared_) return;
    // The first time, and after the canvas left the shared memory (it was copied on writing
    // while an image handed out still showed it), its pixels move there.
    if (!shared_->Holds(canvas_.Image()) && shared_->Attaches())
        canvas_.SetPixelSource(
            [shared = shared_](std::size_t bytes) { return shared->Allocate(bytes); });
    if (!shared_->Holds(canvas_.Image())) return;
    dragging_ = true;
    QCoreApplication::instance()->installEventFilter(this);
}

void TDirectShow::EndDrag() {
    if (!dragging_) return;
    dragging_ = false;
    QCoreApplication::instance()->removeEventFilter(this);
    shared_->Settle();
    CatchUp();
}

bool TDirectShow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The toolkit shows its buffer by itself when the window is uncovered and when it repaints
    // another part of it: the buffer must hold the canvas by then.
    if (type == QEvent::Expose || type == QEvent::UpdateRequest) CatchUp();
    // A key (Undo, Clear), a resize, a timer or a queued call may redraw the canvas as it was
    // before: the server must have read the newer pixels first, or it could show a mix.
    if (!LeavesTheCanvas(type) && !(type == QEvent::MetaCall && watched == control_))
        shared_->Settle();
    return false;
}

bool TDirectShow::Show(const QImage& image, const QRegion& dirty) {
    if (dragging_ && ShowShared(image, dirty)) return true;
    // The buffer is shown, or repainted in part, next: it holds the whole canvas first.
    CatchUp();
    // Qt keeps the union of what went to the server straight until it next waits for it, and
    // every repaint of the usual kind starts that anew: one change in many goes that way, so
    // the union stays small. Each such repaint waits for the server to finish all it was sent,
    // which in a fast drag at many images holds the next moves back: one in 1,024 (about a
    // second of a fast drag) keeps both the union small and those waits rare.
    constexpr unsigned kChangesPerRepaint = 1024;
    return ++changes_ % kChangesPerRepaint != 0 && ShowInBuffer(image, dirty);
}

bool TDirectShow::ShowShared(const QImage& image, const QRegion& dirty) {
    const std::optional<TPlace> at = PlaceOf(image, dirty);
    if (!at || at->Handle->winId() != shared_->Window()) return false;
    // The buffer is brought up to date before the toolkit shows it, so it must take the rows.
    if (!BufferOf(at->Top, image) || !shared_->Put(image, at->Offset, at->Shown)) return false;
    behind_ |= at->Shown.boundingRect();
    return true;
}

void TDirectShow::CatchUp() {
    if (behind_.isEmpty()) return;
    const QImage& image = canvas_.Image();
    const QRect area = behind_.intersected(image.rect());
    behind_ = QRect();
    if (area.isEmpty()) return;
    QWidget* top = control_->window();
    const QPoint offset = control_->mapTo(top, QPoint(0, 0));
    QImage* target = BufferOf(top, image);
    if (target && target->rect().contains(area.translated(offset)))
        CopyRowsInto(*target, offset, image, QRegion(area));
    else
        control_->update(area);
}

bool TDirectShow::ShowInBuffer(const QImage& image, const QRegion& dirty) {
    // A repaint of the usual kind waits for the X server to finish reading whatever it was
    // sent before that overlaps, so that no half-painted picture shows: a round trip to the
    // server every move, as each move goes on from the last. The canvas only ever gets newer,
    // so a picture the server reads while the rows are copied in is newer, never torn back;
    // the changed rows go into the window's buffer and straight to the server, and the
    // buffer stays what a repaint would leave in it, for when the server asks for it again.
    const std::optional<TPlace> at = PlaceOf(image, dirty);
    QImage* target = at ? BufferOf(at->Top, image) : nullptr;
    if (!target || !target->rect().contains(at->Shown.boundingRect().translated(at->Offset)))
        return false;
    CopyRowsInto(*target, at->Offset, image, at->Shown);
    at->Top->backingStore()->flush(at->Shown.translated(at->Offset), at->Handle);
    return true;
}

std::optional<TDirectShow::TPlace> TDirectShow::PlaceOf(const QImage& image,
                                                        const QRegion& dirty) const {
    QWidget* top = control_->window();
    QWindow* handle = top->windowHandle();
    if (!handle || !control_->isVisible() || handle->devicePixelRatio() != 1.0) return {};
    // Where part of it is hidden, the usual repaint keeps the buffer right for when it shows.
    QRegion shown = dirty.intersected(image.rect());
    if (shown.isEmpty() || shown.intersected(control_->visibleRegion()) != shown) return {};
    const QPoint offset = control_->mapTo(top, QPoint(0, 0));
    if (!top->rect().contains(shown.boundingRect().translated(offset))) return {};
    return TPlace{top, handle, std::move(shown), offset};
}

} // namespace skrivel

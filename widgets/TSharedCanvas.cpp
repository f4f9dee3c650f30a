// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TSharedCanvas.h"

#include <QGuiApplication>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>

namespace skrivel {

namespace {

// Puts canvas pixels into System V segments that both the program and the X server map, then asks
// the server to draw rectangles of them into one window. Open tests the server and the window
// before making a canvas; Allocate records each segment, Holds and Put find an image among them by
// its address, and the deleter handed out with the memory leads to Release. A global list lets a
// post routine clear the connection of each live canvas, after which Put sends nothing and Release
// only unmaps. Where both locks are held, the list's is taken first.
template <typename T> struct TFree {
    // xcb hands over replies and errors as malloc memory, so they must go back through free, not
    // delete.
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using TReply = std::unique_ptr<T, TFree<T>>;

// Every one open, and the application that forgets their connection as it ends.
std::mutex gLiveMutex;
std::vector<TSharedCanvas*> gLive;
QCoreApplication* gForgetFor = nullptr;

// The visual's pixels as the canvas lays them out: 0x00RRGGBB in a 32-bit word, in the
// server's byte order, which must be the program's.
bool TakesCanvasPixels(const xcb_setup_t* setup, std::uint8_t depth, xcb_visualid_t visual) {
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    bool format = false;
    // Depth alone does not give the pixel size: depth 24 may be stored in 24 or 32 bits. With 32
    // bits and 32-bit padding a row takes exactly width * 4 bytes, as Find requires.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            format = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    if (!format) return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != depth) continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                           v.data->blue_mask == 0xFF;
        }
    return false;
}

} // namespace

namespace {
xcb_connection_t* ApplicationConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    return c && !xcb_connection_has_error(c) ? c : nullptr;
}
} // namespace

bool TSharedCanvas::ServerShares() {
    xcb_connection_t* c = ApplicationConnection();
    // This reply belongs to xcb's own cache and must not be freed, hence no TReply.
    const xcb_query_extension_reply_t* shm = c ? xcb_get_extension_data(c, &xcb_shm_id) : nullptr;
    return shm && shm->present && qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM");
}

std::shared_ptr<TSharedCanvas> TSharedCanvas::Open(std::uint32_t window) {
    xcb_connection_t* c = ApplicationConnection();
    if (!c || !ServerShares()) return nullptr;
    // Both requests go out before either reply is awaited, which costs one round trip instead of
    // two.
    const auto geometry = xcb_get_geometry(c, window);
    const auto attributes = xcb_get_window_attributes(c, window);
    TReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometry, nullptr));
    TReply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, attributes, nullptr));
    if (!g || !a || !TakesCanvasPixels(xcb_get_setup(c), g->depth, a->visual)) return nullptr;
    {
        const std::lock_guard lock(gLiveMutex);
        // Registers once per application object; a later one in the same process gets its own
        // registration.
        if (gForgetFor != QCoreApplication::instance()) {
            gForgetFor = QCoreApplication::instance();
            qAddPostRoutine(&TSharedCanvas::ForgetConnections);
        }
    }
    // The constructor is private, so make_shared cannot reach it; shared ownership is needed for
    // shared_from_this in Allocate.
    return std::shared_ptr<TSharedCanvas>(new TSharedCanvas(c, window, g->depth));
}

TSharedCanvas::TSharedCanvas(xcb_connection_t* connection, std::uint32_t window, std::uint8_t depth)
    : window_(window), gc_(xcb_generate_id(connection)), depth_(depth), connection_(connection) {
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    const std::lock_guard lock(gLiveMutex);
    gLive.push_back(this);
}

// Each deleter from Allocate holds a shared_ptr to the canvas, so this cannot run while one is
// still held.
TSharedCanvas::~TSharedCanvas() {
    {
        const std::lock_guard lock(gLiveMutex);
        std::erase(gLive, this);
    }
    const std::lock_guard lock(mutex_);
    if (!connection_) return;
    xcb_free_gc(connection_, gc_);
    xcb_flush(connection_);
}

void TSharedCanvas::ForgetConnections() {
    // The server lets go of the segments still attached as the connection closes.
    const std::lock_guard lock(gLiveMutex);
    for (TSharedCanvas* live : gLive) {
        // Waits for a Release in progress to finish its detach before the connection is cleared.
        const std::lock_guard own(live->mutex_);
        live->connection_ = nullptr;
    }
    gForgetFor = nullptr;
}

TCanvas::TPixelMemory TSharedCanvas::Allocate(std::size_t bytes) {
    if (!Attaches()) return {};
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* data = id < 0 ? nullptr : shmat(id, nullptr, 0);
    // shmat reports failure as -1, not null. A segment made but not mapped is removed here, or it
    // would outlast the process.
    if (id < 0 || data == reinterpret_cast<void*>(-1)) {
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
        attaches_ = false;
        return {};
    }
    // Checked, once a canvas size: a server on another machine cannot attach it.
    const std::uint32_t seg = xcb_generate_id(connection_);
    // Attached read-only for the server. Waiting for the answer also ensures that its attach is
    // over before the segment is marked for removal; a null error means success.
    TReply<xcb_generic_error_t> error(
        xcb_request_check(connection_, xcb_shm_attach_checked(connection_, seg, id, 1)));
    // Gone from the system once both sides have let go of it, also when the program dies.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        attaches_ = false;
        shmdt(data);
        return {};
    }
    auto* pixels = static_cast<uchar*>(data);
    {
        const std::lock_guard lock(mutex_);
        segments_.push_back({seg, pixels, bytes});
    }
    return {pixels, [self = shared_from_this(), seg, pixels] { self->Release(seg, pixels); }};
}

void TSharedCanvas::Release(std::uint32_t id, uchar* data) {
    {
        const std::lock_guard lock(mutex_);
        // Dropped from the list before unmapping, so Find cannot match an address that is no
        // longer ours.
        std::erase_if(segments_, [id](const TSegment& s) { return s.Id == id; });
        // After what was sent from it: the server reads requests in order.
        if (connection_) {
            xcb_shm_detach(connection_, id);
            xcb_flush(connection_);
        }
    }
    shmdt(data);
}

bool TSharedCanvas::Find(const QImage& image, TSegment& found) const {
    if (image.isNull() || image.depth() != 32 ||
        image.bytesPerLine() != qsizetype(image.width()) * 4)
        return false;
    const uchar* bits = image.constBits();
    const std::size_t bytes = std::size_t(image.sizeInBytes());
    const std::lock_guard lock(mutex_);
    // The image must begin at the segment's first byte but may be smaller: 100 x 50 pixels need
    // 20000 bytes and fit a segment of 20480.
    for (const TSegment& s : segments_)
        if (bits == s.Data && bytes <= s.Bytes) {
            found = s;
            return true;
        }
    return false;
}

bool TSharedCanvas::Holds(const QImage& image) const {
    TSegment s;
    return Find(image, s);
}

bool TSharedCanvas::Put(const QImage& image, QPoint offset, const QRegion& area) {
    TSegment s;
    if (!connection_ || !Find(image, s)) return false;
    // The protocol carries image sizes in 16 bits.
    if (image.width() > 0xFFFF || image.height() > 0xFFFF) return false;
    const auto width = std::uint16_t(image.width()), height = std::uint16_t(image.height());
    // The area is in image coordinates: a rectangle at (10, 20) with offset (5, -3) lands at (15,
    // 17) in the window.
    for (const QRect& r : area)
        xcb_shm_put_image(connection_, window_, gc_, width, height, std::uint16_t(r.left()),
                          std::uint16_t(r.top()), std::uint16_t(r.width()),
                          std::uint16_t(r.height()), std::int16_t(r.left() + offset.x()),
                          std::int16_t(r.top() + offset.y()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                          s.Id, 0);
    xcb_flush(connection_);
    unsettled_ = true;
    return true;
}

void TSharedCanvas::Settle() {
    if (!unsettled_ || !connection_) return;
    unsettled_ = false;
    // The answer itself is unused. Requests are handled in order, so its arrival shows that the
    // earlier puts have been read.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

} // namespace skrivel

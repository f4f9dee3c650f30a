// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "raster/TCanvas.h"

#include <QImage>
#include <QPoint>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct xcb_connection_t;

namespace skrivel {

// Canvas pixels in memory the X server shares, so that changed rectangles go from the canvas
// to a window with no copy in the program. On the toolkit's own connection, so that the server
// takes them in order with the toolkit's requests; it outlives the connection where canvas
// memory it gave out does, and then only lets the memory go.
class TSharedCanvas : public std::enable_shared_from_this<TSharedCanvas> {
public:
    // For the window (an X window id): null where the server cannot read our memory (a remote
    // display, no shared-memory extension) or the window's pixels are not laid out as the
    // canvas's (32 bits a pixel, red, green and blue bytes in the canvas's order).
    static std::shared_ptr<TSharedCanvas> Open(std::uint32_t window);
    // Whether the application's X server takes images from shared memory, as the toolkit's
    // window buffers then come to it.
    static bool ServerShares();
    ~TSharedCanvas();
    TSharedCanvas(const TSharedCanvas&) = delete;
    TSharedCanvas& operator=(const TSharedCanvas&) = delete;

    // Memory for a canvas: a segment the server has attached, or none where it cannot be had.
    // After one could not be had, none is tried again.
    TCanvas::TPixelMemory Allocate(std::size_t bytes);
    // Whether the image's pixels lie in memory of ours, as one canvas of rows width * 4 apart.
    bool Holds(const QImage& image) const;
    // Sends the area of the image, moved by offset, to the window: false, and nothing sent,
    // where the image is not in memory of ours. Does not wait for the server.
    bool Put(const QImage& image, QPoint offset, const QRegion& area);
    // Waits until the server has read everything sent, before the pixels are written in a way
    // that is not only newer.
    void Settle();
    // Requests sent since the last Settle.
    bool Unsettled() const { return unsettled_; }
    // Whether memory may still be had.
    bool Attaches() const { return attaches_ && connection_; }
    // The window it shows in.
    std::uint32_t Window() const { return window_; }

private:
    TSharedCanvas(xcb_connection_t* connection, std::uint32_t window, std::uint8_t depth);
    // As the application ends, while its connection is still open.
    static void ForgetConnections();
    struct TSegment {
        std::uint32_t Id; // the server's name for it
        const uchar* Data;
        std::size_t Bytes;
    };
    bool Find(const QImage& image, TSegment& found) const;
    void Release(std::uint32_t id, uchar* data);

    std::uint32_t window_, gc_;
    std::uint8_t depth_;
    bool unsettled_ = false;
    bool attaches_ = true;
    // A canvas may let its memory go on any thread.
    mutable std::mutex mutex_;
    xcb_connection_t* connection_; // null once the application has ended
    std::vector<TSegment> segments_;
};

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testkit/core/Pixels.h"

#include "raster/TCanvas.h"
#include "raster/TLineRasteriser.h"

#include <algorithm>

#include <sys/mman.h>

namespace skrivel {

// Counts, locates, compares and makes pixels for tests. The scans read each row directly as 32-bit
// QRgb values, so they need images with 32 bits a pixel. The colour searches force the alpha byte
// to opaque before comparing, DifferingPixels masks it out, and FirstDifference compares it along
// with the colour.
int CountColor(const QImage& image, TColor color) {
    const QRgb rgb = ColorToRgb(color);
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            n += (row[x] | 0xFF000000u) == rgb;
    }
    return n;
}

int CountInk(const QImage& image) {
    return image.width() * image.height() - CountColor(image, clWhite);
}

// Starts from a null rectangle, and uniting that with the first matching pixel gives just that
// pixel; later matches only widen the box.
QRect BoundsOf(const QImage& image, TColor color) {
    const QRgb rgb = ColorToRgb(color);
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] | 0xFF000000u) == rgb) box |= QRect(x, y, 1, 1);
    }
    return box;
}

TColor PixelAt(const QImage& image, int x, int y) {
    return RgbToColor(image.pixel(x, y));
}

std::int64_t DifferingPixels(const QImage& a, const QImage& b) {
    // With unequal sizes the result is the pixel count of a, but at least 1, so an empty a against
    // a 4 x 4 b still counts as different.
    if (a.size() != b.size())
        return std::max<std::int64_t>(std::int64_t(a.width()) * a.height(), 1);
    std::int64_t n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            n += ((ra[x] ^ rb[x]) & 0x00FFFFFFu) != 0;
    }
    return n;
}

QImage Blank(int w, int h, QRgb color) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Rows are scanned from the top and each from the left, so the pixel named is the leftmost one in
// the topmost differing row.
std::string FirstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "sizes differ";
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (ra[x] != rb[x])
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
    return "";
}

void SetPixelAt(TCanvas& canvas, int x, int y, TColor color) {
    if (x < 0 || y < 0 || x >= canvas.Width() || y >= canvas.Height()) return;
    // This writes straight into the row, so the canvas has to be told of the change separately.
    canvas.PixelRows().Row(y)[x] = ColorToRgb(color);
    canvas.MarkChanged(QRect(x, y, 1, 1));
}

} // namespace skrivel

namespace skrivel {

QImage UntouchedImage(int width, int height) {
    struct TMapping {
        void* start;
        std::size_t bytes;
    };
    // Widened before multiplying, as the product can pass the range of int: 50000 x 50000 pixels
    // take 10,000,000,000 bytes.
    const std::size_t bytes = std::size_t(width) * 4 * std::size_t(height);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return {};
    const auto release = [](void* info) {
        auto* m = static_cast<TMapping*>(info);
        munmap(m->start, m->bytes);
        delete m;
    };
    // On the heap because QImage calls release with it when the last image sharing the pixels
    // goes, long after this function has returned.
    auto* mapping = new TMapping{p, bytes};
    QImage image(static_cast<uchar*>(p), width, height, qsizetype(width) * 4, QImage::Format_RGB32,
                 release, mapping);
    // An image too large for QImage never takes the mapping over.
    if (image.isNull()) release(mapping);
    return image;
}

} // namespace skrivel

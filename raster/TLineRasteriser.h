// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRgb>

#include "raster/TLine.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace skrivel {

// Rows of 32-bit pixels to draw into.
struct TPixelRows {
    QRgb* Bits = nullptr;
    std::ptrdiff_t Stride = 0; // pixels from one row to the next
    int Width = 0;
    int Height = 0;

    QRgb* Row(int y) const { return Bits + std::ptrdiff_t(y) * Stride; }
};

// Spans are short, mostly a few pixels to a few dozen: four pixels a store, the last stores
// overlapping the ones before rather than finishing pixel by pixel. Up to 16 pixels a span
// takes a fixed number of stores: a loop whose count changes from row to row costs a
// mispredicted branch a row, more than the stores. Fills row[first..last].
inline void FillSpan(QRgb* row, std::int64_t first, std::int64_t last, QRgb color) {
    QRgb* p = row + first;
    const std::int64_t n = last - first + 1;
#ifdef __SSE2__
    const auto store = [four = _mm_set1_epi32(int(color))](QRgb* at) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), four);
    };
    QRgb* const end = p + n;
    if (n >= 8) {
        if (n > 16)
            for (; p + 16 < end; p += 8) {
                store(p);
                store(p + 4);
            }
        store(p);
        store(p + 4);
        store(end - 8);
        store(end - 4);
        return;
    }
    if (n >= 4) {
        store(p);
        store(end - 4);
        return;
    }
    // One to three pixels, as a thin line or a cap's tip has, without a loop either.
    if (n > 0) {
        p[0] = color;
        p[n / 2] = color;
        p[n - 1] = color;
    }
#else
    for (std::int64_t i = 0; i < n; ++i)
        p[i] = color;
#endif
}

// Where drawn spans are noted, row by row: a bit for each kColumns pixels of a row, and the
// bounding box of what was noted. Each row's bits are its own words, so threads drawing
// different rows note into one set of marks at once, each with its own box.
struct TSpanMarks {
    static constexpr int kColumns = 8;
    std::uint64_t* Bits = nullptr;
    std::ptrdiff_t WordsPerRow = 0;
    std::int64_t Left = INT64_MAX, Top = INT64_MAX, Right = -1, Bottom = -1;

    void Mark(int y, std::int64_t first, std::int64_t last) {
        std::uint64_t* row = Bits + std::ptrdiff_t(y) * WordsPerRow;
        const std::int64_t a = first / kColumns, b = last / kColumns;
        const std::int64_t wa = a / 64, wb = b / 64;
        const std::uint64_t head = ~std::uint64_t(0) << (a % 64);
        const std::uint64_t tail = ~std::uint64_t(0) >> (63 - b % 64);
        if (wa == wb) {
            row[wa] |= head & tail;
        } else {
            row[wa] |= head;
            for (std::int64_t w = wa + 1; w < wb; ++w)
                row[w] = ~std::uint64_t(0);
            row[wb] |= tail;
        }
        Left = first < Left ? first : Left;
        Right = last > Right ? last : Right;
        Top = y < Top ? y : Top;
        Bottom = y > Bottom ? y : Bottom;
    }
};

// Fills the rows [top, bottom) whole with one colour.
void FillRows(const TPixelRows& rows, int top, int bottom, QRgb color);

class TCapTable;
class TStamps;

// A pen of one width and colour with what its lines need made ready, for drawing many lines,
// from several threads at once if need be.
class TLinePen {
public:
    TLinePen(int width, QRgb color);
    ~TLinePen();
    TLinePen(TLinePen&&) noexcept;
    TLinePen& operator=(TLinePen&&) noexcept;

    int Width() const { return width_; }
    QRgb Color() const { return color_; }
    // The rows a line may cover, before clipping: [top, bottom].
    std::int64_t Top(const TLine& line) const {
        return std::int64_t(line.From.y() < line.To.y() ? line.From.y() : line.To.y()) - reach_;
    }
    std::int64_t Bottom(const TLine& line) const {
        return std::int64_t(line.From.y() > line.To.y() ? line.From.y() : line.To.y()) + reach_;
    }
    // Draws the line clipped to the rows [rowBegin, rowEnd), which lie within `rows`.
    void Draw(const TPixelRows& rows, int rowBegin, int rowEnd, const TLine& line) const;
    // The same, noting each span drawn in marks.
    void Draw(const TPixelRows& rows, int rowBegin, int rowEnd, const TLine& line,
              TSpanMarks& marks) const;
    // The runs of pixels Draw would fill, row by row, as span(y, first, last), and nothing
    // drawn: what the line stores, for measuring against.
    void ForEachSpan(const TPixelRows& rows, int rowBegin, int rowEnd, const TLine& line,
                     const std::function<void(int, int, int)>& span) const;

private:
    template <typename Out>
    void Rasterise(const TPixelRows& rows, int rowBegin, int rowEnd, const TLine& line,
                   Out&& out) const;

    int width_;
    QRgb color_;
    std::int64_t reach_;
    const TStamps* stamps_;
    std::unique_ptr<TCapTable> caps_;
};

} // namespace skrivel

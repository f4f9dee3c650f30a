// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRgb>

#include "raster/TLine.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace skrivel {

// Rows of 32-bit pixels to draw into.
struct TPixelRows {
    QRgb* Bits = nullptr;
    std::ptrdiff_t Stride = 0; // pixels from one row to the next
    int Width = 0;
    int Height = 0;

    QRgb* Row(int y) const { return Bits + std::ptrdiff_t(y) * Stride; }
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

private:
    int width_;
    QRgb color_;
    std::int64_t reach_;
    const TStamps* stamps_;
    std::unique_ptr<TCapTable> caps_;
};

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "raster/TCanvas.h"

#include <QImage>
#include <QPoint>
#include <QRegion>

namespace skrivel {

// Whether the canvas's rows can be copied into the target image as they are: unscaled, and of
// the same format, or one with alpha, as X's window buffers have: the canvas is opaque, so its
// pixels read the same with or without alpha, premultiplied or not. A shared target would be
// copied on writing, and the copy never shown. The paint event and the direct show both ask it.
bool TakesRowsAsTheyAre(const QImage& target, const QImage& canvas);

// Copies the area of the image into target, moved by offset; the caller has checked that target
// takes the rows as they are and holds the whole area.
void CopyRowsInto(QImage& target, QPoint offset, const QImage& image, const QRegion& area);

// What a rectangle sent to the screen costs beyond its pixels, in pixels: each one is a request
// of its own that the display server clips, copies and reports as damage on its own.
inline constexpr qint64 kRectangleCost = 4096;

// The area, covered by fewer rectangles where that is cheaper to show: runs of the region's
// bands each become one rectangle from their leftmost to their rightmost pixel whenever the
// pixels this adds cost less than the rectangles it saves. Covers at least the area, within its
// bounding box.
QRegion MergedBands(const QRegion& area, qint64 rectangleCost = kRectangleCost);

// The same for the canvas's changed rows as they stand, without making the region of their
// marks first: a move under a pattern marks some thousands of runs, whose region alone costs
// more to build than the covering rectangles.
QRegion MergedBands(const TCanvas::TDirtyRows& rows, qint64 rectangleCost = kRectangleCost);

} // namespace skrivel

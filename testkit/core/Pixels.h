// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "raster/TColor.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <string>

namespace skrivel {

class TCanvas;

// Pixels of the image that have the colour.
int CountColor(const QImage& image, TColor color);
// Pixels that are not white.
int CountInk(const QImage& image);
// The bounding box of the pixels of a colour (empty when none).
QRect BoundsOf(const QImage& image, TColor color);
TColor PixelAt(const QImage& image, int x, int y);
// Pixels that differ between two opaque images, ignoring the unused alpha byte; every pixel
// when the sizes differ.
std::int64_t DifferingPixels(const QImage& a, const QImage& b);
// An image of w x h in one colour, white unless told.
QImage Blank(int w, int h, QRgb color = 0xFFFFFFFFu);
// Where two images of the same size first differ, bit for bit, or "" when they do not.
std::string FirstDifference(const QImage& a, const QImage& b);
// Writes one pixel of the canvas and reports it changed; outside the canvas, nothing.
void SetPixelAt(TCanvas& canvas, int x, int y, TColor color);
// An RGB32 image of any size whose pixels take no memory until they are touched (read as
// black), for code that must refuse an image before reading it; a null image when the address
// space cannot be had.
QImage UntouchedImage(int width, int height);

} // namespace skrivel

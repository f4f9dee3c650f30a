// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

namespace skrivel {

// Gives the 4-connected area of `target` around (x, y) the colour `fill`, comparing whole 32-bit
// pixels. Returns the bounding box of the pixels changed, empty when none: when (x, y) is
// outside the image, the pixel there is not `target`, target == fill, or the image is not of
// 32-bit pixels.
QRect FloodFillSurface(QImage& image, int x, int y, QRgb target, QRgb fill);

// The implementations, for tests and benchmarks: the portable one runs everywhere, the vector
// ones where the processor has them. FloodFillSurface above takes the best one available.
enum class TFillPath { Portable, Sse2, Avx2 };
bool FillPathAvailable(TFillPath path);
// Does nothing and returns an empty box when the path is not available.
QRect FloodFillSurface(TFillPath path, QImage& image, int x, int y, QRgb target, QRgb fill);

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRgb>

#include <cstdint>

namespace skrivel {

// The peer of TCanvas::FloodFill: the textbook fill, one queue entry per pixel, 4-connected.
// Reads the image memory directly, so the difference measured is the algorithm alone.
// Returns the number of pixels filled.
std::int64_t NaiveQueueFill(QImage& image, int x, int y, QRgb fill);

} // namespace skrivel

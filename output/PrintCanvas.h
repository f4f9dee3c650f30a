// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

class QImage;
class QPainter;
class QPrinter;
class QRect;

namespace skrivel {

// Side of the square a picture is printed in, for a printable area of the given size in printer
// pixels: with A the shorter side, (9 * A) div 10 - A div 10, the two divisions taken apart.
constexpr int PrintSquareSide(int pageWidth, int pageHeight) {
    const std::int64_t a = pageWidth < pageHeight ? pageWidth : pageHeight;
    return int(9 * a / 10 - a / 10);
}

// Draws one page into `square`, the rectangle (0, 0)-(S, S) of the printable area.
using TDrawPage = std::function<void(QPainter& painter, const QRect& square)>;

// Prints one page on the printer. The page is composed before the job starts, so a failure
// while drawing it leaves no job behind; a failure once the job has started abandons it.
// Either way the error is passed on. Throws EPrinter when the job cannot be started or ends in
// an error.
void PrintPage(QPrinter& printer, const TDrawPage& drawPage);

// Prints the image on one page, stretched into the print square at the top-left corner of the
// printable area whatever its own proportions.
void PrintBitmap(QPrinter& printer, const QImage& image);

} // namespace skrivel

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

class TDrawingEngine;
struct TDrawingDocument;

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

// The widest square the page's picture is rendered at; a larger square gets this picture
// enlarged, so that a very fine printer cannot ask for an unbounded canvas.
constexpr int kPrintMaxSide = 8192;
// Rows of the page's picture handed to the printer at a time; small enough that a page's bands
// keep every thread of the pool encoding.
constexpr int kPrintBandBytes = 2 << 20;
int PrintBandRows(int width);

// The drawing rebuilt on a side x side canvas as a resize would fit it (stretched to the square
// whatever its own proportions), pens scaled with the picture, fills replayed, guides drawn
// when they are shown.
QImage RenderPrintPicture(const TDrawingDocument& doc, int side);

// Whether rebuilding the drawing at its own size gives exactly the canvas: only then can the
// page be rendered from the drawing and show what the canvas shows.
bool DrawingShowsCanvas(const TDrawingDocument& doc, const QImage& canvas);

// How a rendered page reaches the printer. By default a colour PDF file of one copy in the usual
// PDF version is written by the program itself, the page laid out as the painter lays it out and
// its bands deflated at once across the worker pool; any other job (a print queue among them),
// or `Painter`, draws the bands with a painter on the printer.
enum class TPrintPath { Automatic, Painter };
bool PrintsOwnPdf(const QPrinter& printer);

// Prints the picture, rendered for a print square of `side` printer pixels, into the square in
// bands of rows, lossless. Throws EPrinter when the job cannot be started or fails.
void PrintPicture(QPrinter& printer, const QImage& picture, int side,
                  TPrintPath path = TPrintPath::Automatic);

// Prints the window's drawing into the print square, rendered at the printer's resolution
// (up to kPrintMaxSide) and handed over in bands of rows, lossless. Where the drawing cannot
// reproduce the canvas, the canvas is printed stretched as PrintBitmap prints it. The picture
// is ready before the job starts, so a failure while rendering leaves no job behind.
void PrintDrawing(QPrinter& printer, const TDrawingEngine& engine);

} // namespace skrivel

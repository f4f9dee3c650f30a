// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawingDocument.h"
#include "raster/TCanvas.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPrinter;

namespace skrivel {

// Every printer the print tests see is on a print service they start themselves, reached at
// PrintServiceSocket(); where none runs there, the system has no printers at all. Chosen when the
// test program loads, before anything asks for a printer.
const QString& PrintServiceDir();
const QString& PrintServiceSocket();

struct ToolRun {
    bool ok = false;
    QString output;
};
ToolRun RunTool(const QString& program, const QStringList& args, int timeoutMs = 60000);

// The canvas picture: four quarters in clearly different colours (red, blue, green, black from
// the top left), wider than high so that the stretch to a square shows.
QImage Quarters(int w, int h);
void FillQuarters(TCanvas& canvas);

// Pages of a PDF, by pdfinfo.
int PageCount(const QString& pdf);

// The first page rasterised at `dpi`, and its size as pdfinfo gives it.
QImage RasterisePage(const QString& pdf, int dpi);
QString PageSizeOf(const QString& pdf);

// Where the printer puts the square on the page, in points: the printable area's corner and
// the side S, both from the printer's own figures.
QRectF ExpectedSquare(QPrinter& printer);

// The page holds the quartered picture as a square at `expected` (points) and nothing else.
void ExpectSquareOnPage(const QString& pdf, const QRectF& expected);

// A drawing wider than high: a red ring of pen width 3 with a blue fill inside and a green
// stroke of pen width 1 across it, on a 160 x 100 canvas.
TDrawingDocument RingDrawing();

// The images of a PDF's first page as `pdfimages -list` lists them.
struct PdfImage {
    int width = 0, height = 0;
    QString encoding;
};
std::vector<PdfImage> PdfImages(const QString& pdf);
// The page's images extracted losslessly and stacked top to bottom in the order they are drawn.
QImage StackedImages(const QString& pdf);

} // namespace skrivel

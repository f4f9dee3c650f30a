// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

class QIODevice;

namespace skrivel {

class TWorkerPool;

// One picture on a page and the rectangle it fills, in points from the page's top-left corner.
struct TPdfImage {
    QImage Image;
    QRectF Place;
};

// A page of pictures only, as a print job carries a drawing.
struct TPdfPage {
    QSizeF Size; // the paper, in points
    std::vector<TPdfImage> Images;
    QString Title, Creator;
};

// Writes the page as a one-page PDF. Each picture is its own image, lossless: its rows deflated
// as a PNG's are (palette indices where it has at most 256 colours), the pictures at once across
// the pool (the program's by default). Throws EWriteError when the device takes less than it is
// given or a picture is empty.
void WritePagePdf(QIODevice& device, const TPdfPage& page, TWorkerPool* pool = nullptr);

} // namespace skrivel

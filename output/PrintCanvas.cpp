// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/PrintCanvas.h"

#include "base/Exceptions.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPrinter>

namespace skrivel {

void PrintPage(QPrinter& printer, const TDrawPage& drawPage) {
    // Qt's print engines on Linux cannot abort: a job once begun is sent when its painter ends.
    // Drawing the page into a recording first keeps a failed page from ever reaching a job.
    const int side = PrintSquareSide(printer.width(), printer.height());
    QPicture page;
    {
        QPainter recorder(&page);
        // A picture is replayed scaled from its own logical resolution to the device's; drawn
        // in printer pixels it has to be scaled the other way first.
        recorder.scale(qreal(page.logicalDpiX()) / printer.logicalDpiX(),
                       qreal(page.logicalDpiY()) / printer.logicalDpiY());
        drawPage(recorder, QRect(0, 0, side, side));
    }

    QPainter painter;
    if (!painter.begin(&printer))
        throw EPrinter(
            QCoreApplication::translate("skrivel::Errors", "The print job could not be started"));
    try {
        painter.drawPicture(0, 0, page);
    } catch (...) {
        printer.abort();
        throw;
    }
    painter.end();
    if (printer.printerState() == QPrinter::Error)
        throw EPrinter(QCoreApplication::translate("skrivel::Errors", "The print job failed"));
}

void PrintBitmap(QPrinter& printer, const QImage& image) {
    PrintPage(printer, [&image](QPainter& painter, const QRect& square) {
        painter.drawImage(square, image);
    });
}

} // namespace skrivel

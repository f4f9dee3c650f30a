// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/PrintCanvas.h"

#include "base/Exceptions.h"
#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingEngine.h"
#include "output/PagePdf.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPicture>
#include <QPrinter>

#include <algorithm>
#include <limits>
#include <memory>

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

int PrintBandRows(int width) {
    return std::max(1, kPrintBandBytes / (4 * std::max(width, 1)));
}

namespace {

QImage Rebuilt(const TDrawingDocument& doc, int w, int h) {
    auto canvas = std::make_shared<TCanvas>();
    // Not whitened here: opening the drawing clears the whole canvas, in bands across the pool.
    canvas->SetSizeToRepaint(w, h);
    TDrawingEngine engine(canvas);
    engine.OpenDocument(doc);
    return canvas->Image();
}

// The document without its picture, so that opening it rebuilds rather than shows the picture.
TDrawingDocument WithoutPicture(const TDrawingDocument& doc) {
    TDrawingDocument d;
    d.Width = doc.Width;
    d.Height = doc.Height;
    d.CentreX = doc.CentreX;
    d.CentreY = doc.CentreY;
    d.Settings = doc.Settings;
    d.Fan = doc.Fan;
    d.Strokes = doc.Strokes;
    d.Fills = doc.Fills;
    return d;
}

} // namespace

QImage RenderPrintPicture(const TDrawingDocument& doc, int side) {
    TDrawingDocument scaled = WithoutPicture(doc);
    if (doc.Width > 0 && doc.Height > 0)
        ScalePenWidths(scaled,
                       std::min((long double)side / doc.Width, (long double)side / doc.Height),
                       std::numeric_limits<int>::max());
    return Rebuilt(scaled, side, side);
}

bool DrawingShowsCanvas(const TDrawingDocument& doc, const QImage& canvas) {
    if (canvas.isNull() || canvas.width() != doc.Width || canvas.height() != doc.Height)
        return false;
    const QImage rebuilt = Rebuilt(WithoutPicture(doc), doc.Width, doc.Height);
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(rebuilt.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x)
            if ((a[x] ^ b[x]) & 0xFFFFFFu) return false;
    }
    return true;
}

void PrintDrawing(QPrinter& printer, const TDrawingEngine& engine) {
    const QImage& canvas = engine.Canvas().Image();
    const TDrawingDocument doc = engine.Document();
    if (!DrawingShowsCanvas(doc, canvas)) {
        PrintBitmap(printer, canvas);
        return;
    }
    const int side = PrintSquareSide(printer.width(), printer.height());
    if (side <= 0) return PrintBitmap(printer, canvas);
    const int rendered = std::min(side, kPrintMaxSide);
    PrintPicture(printer, RenderPrintPicture(doc, rendered), side);
}

bool PrintsOwnPdf(const QPrinter& printer) {
    // A grey job, copies or another PDF version are the painter's to make.
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() &&
           printer.colorMode() == QPrinter::Color && printer.copyCount() == 1 &&
           printer.pdfVersion() == QPrinter::PdfVersion_1_4;
}

namespace {

void PaintPicture(QPrinter& printer, const QImage& picture, int side) {
    const int rendered = picture.width();
    QPainter painter;
    if (!painter.begin(&printer))
        throw EPrinter(
            QCoreApplication::translate("skrivel::Errors", "The print job could not be started"));
    // The job's own images would otherwise be JPEG: the picture goes in exactly as rendered.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    try {
        // Each band a view of the picture's rows, not a copy: the job's memory stays a band's.
        const int rows = PrintBandRows(rendered);
        const qreal scale = qreal(side) / rendered;
        for (int y = 0; y < rendered; y += rows) {
            const int n = std::min(rows, rendered - y);
            const QImage band(picture.constScanLine(y), rendered, n, picture.bytesPerLine(),
                              QImage::Format_RGB32);
            painter.drawImage(QRectF(0, y * scale, rendered * scale, n * scale), band);
        }
    } catch (...) {
        printer.abort();
        throw;
    }
    painter.end();
    if (printer.printerState() == QPrinter::Error)
        throw EPrinter(QCoreApplication::translate("skrivel::Errors", "The print job failed"));
}

// The same bands in the same places as the painter puts them.
TPdfPage PageOf(QPrinter& printer, const QImage& picture, int side) {
    const int rendered = picture.width();
    // The painter's origin is the printable area's corner in whole printer pixels, on paper
    // of whole points.
    const qreal points = 72.0 / printer.resolution();
    const QPointF corner = QPointF(printer.pageRect(QPrinter::DevicePixel).topLeft() -
                                   printer.paperRect(QPrinter::DevicePixel).topLeft()) *
                           points;
    TPdfPage page;
    page.Size = printer.pageLayout().fullRectPoints().size();
    page.Title = printer.docName();
    page.Creator = printer.creator();
    const int rows = PrintBandRows(rendered);
    const qreal scale = qreal(side) / rendered * points;
    for (int y = 0; y < rendered; y += rows) {
        const int n = std::min(rows, rendered - y);
        page.Images.push_back(
            {QImage(picture.constScanLine(y), rendered, n, picture.bytesPerLine(),
                    QImage::Format_RGB32),
             QRectF(corner.x(), corner.y() + y * scale, rendered * scale, n * scale)});
    }
    return page;
}

[[noreturn]] void NotStarted() {
    throw EPrinter(
        QCoreApplication::translate("skrivel::Errors", "The print job could not be started"));
}

[[noreturn]] void Failed() {
    throw EPrinter(QCoreApplication::translate("skrivel::Errors", "The print job failed"));
}

// A part-written file goes; a device named as the file stays.
void Discard(QFile& file) {
    file.close();
    if (QFileInfo(file).isFile()) file.remove();
}

// The page written to the printer's file; a file left part-written is removed, and what went
// wrong while writing it is passed on as the job's failure.
void WritePdfJob(QPrinter& printer, const QImage& picture, int side) {
    const TPdfPage page = PageOf(printer, picture, side);
    QFile file(printer.outputFileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) NotStarted();
    try {
        WritePagePdf(file, page);
        if (!file.flush()) throw EWriteError(QString());
    } catch (const EWriteError&) {
        Discard(file);
        Failed();
    } catch (...) {
        Discard(file);
        throw;
    }
}

} // namespace

void PrintPicture(QPrinter& printer, const QImage& picture, int side, TPrintPath path) {
    if (path == TPrintPath::Automatic && PrintsOwnPdf(printer))
        WritePdfJob(printer, picture, side);
    else
        PaintPicture(printer, picture, side);
}

} // namespace skrivel

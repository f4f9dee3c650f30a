// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/window/PrintPages.h"

#include "output/PrintCanvas.h"
#include "raster/TCanvas.h"
#include "testkit/core/Pixels.h"

#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

namespace skrivel {

namespace {

// Gives print tests their own CUPS address, known pictures to draw and ways to read a finished PDF
// back. The environment is set while the program loads; after that each reading of a PDF starts
// with RunTool, whose text output is parsed or whose PNG files are loaded as images.
// ExpectSquareOnPage joins these steps: it counts the pages, rasterises the first, finds the
// bounds of its ink and samples the four colours that Quarters lays out. The process id in the
// directory name keeps test programs running side by side apart.
const QString kServiceDir =
    QDir::tempPath() + QStringLiteral("/skrivel-cups-") + QString::number(getpid());
const QString kServiceSocket = kServiceDir + QStringLiteral("/cups.sock");
// Runs for its side effects only. It must stay below the two strings it reads, since objects in
// one source file are initialised in the order they are defined.
[[maybe_unused]] const bool kServiceChosen = [] {
    qputenv("CUPS_SERVER", kServiceSocket.toLocal8Bit());
    // Client settings of the machine (a default destination in lpoptions) stay out too.
    qputenv("CUPS_SERVERROOT", (kServiceDir + QStringLiteral("/client")).toLocal8Bit());
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    return true;
}();

} // namespace

const QString& PrintServiceDir() {
    return kServiceDir;
}

const QString& PrintServiceSocket() {
    return kServiceSocket;
}

ToolRun RunTool(const QString& program, const QStringList& args, int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    ToolRun run;
    // The time limit applies to the start and to the run separately, so a call can last about
    // twice timeoutMs. On both early returns ok keeps its default of false.
    if (!process.waitForStarted(timeoutMs)) {
        run.output = program + QStringLiteral(": cannot start");
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed process to end, so that QProcess isn't destroyed while its child
        // still runs.
        process.waitForFinished();
        run.output = program + QStringLiteral(": timed out");
        return run;
    }
    run.output = QString::fromLocal8Bit(process.readAll());
    // A crashed process has no meaningful exit code, so the exit status has to be normal as well.
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

QImage Quarters(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Halves are rounded down, so an odd size gives the extra column or row to the right
            // or bottom: with w = 5, columns 0 and 1 are left and 2 to 4 are right.
            const bool right = x >= w / 2, bottom = y >= h / 2;
            const TColor c = bottom ? (right ? clBlack : clGreen) : (right ? clBlue : clRed);
            image.setPixel(x, y, ColorToRgb(c));
        }
    return image;
}

void FillQuarters(TCanvas& canvas) {
    const int w = canvas.Width(), h = canvas.Height();
    const QImage q = Quarters(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixelAt(canvas, x, y, RgbToColor(q.pixel(x, y)));
}

int PageCount(const QString& pdf) {
    const ToolRun info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.output.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
    // Also reached when pdfinfo could not run, because its error text has no "Pages:" line.
    return -1;
}

QImage RasterisePage(const QString& pdf, int dpi) {
    const QString prefix = pdf + QStringLiteral(".page");
    // With -singlefile the tool adds no page number to the name, so the result is exactly prefix
    // plus ".png", as loaded below. If that file is missing, the returned image is null.
    const ToolRun run =
        RunTool(QStringLiteral("pdftoppm"), {"-r", QString::number(dpi), "-png", "-singlefile",
                                             "-f", "1", "-l", "1", pdf, prefix});
    EXPECT_TRUE(run.ok) << "pdftoppm (poppler-utils): " << run.output.toStdString();
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

QString PageSizeOf(const QString& pdf) {
    const ToolRun info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.output.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Page size:"))) return line.mid(10).trimmed();
    return {};
}

namespace {

// The first page at 72 dpi, one pixel a point.
QImage Rasterise(const QString& pdf) {
    return RasterisePage(pdf, 72);
}

bool Inked(QRgb c) {
    // One darker channel is enough: pure red counts through its green and blue of 0, while white
    // and pale edge pixels of 200 or more in each channel don't.
    return qRed(c) < 200 || qGreen(c) < 200 || qBlue(c) < 200;
}

QRect InkBounds(const QImage& page) {
    // Starts null, so the first inked pixel becomes the box itself; a blank page returns it still
    // null.
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (Inked(page.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

bool Near(QRgb c, TColor expected) {
    const QRgb e = ColorToRgb(expected);
    return std::abs(qRed(c) - qRed(e)) < 60 && std::abs(qGreen(c) - qGreen(e)) < 60 &&
           std::abs(qBlue(c) - qBlue(e)) < 60;
}

} // namespace

QRectF ExpectedSquare(QPrinter& printer) {
    const QRectF paper = printer.paperRect(QPrinter::Point);
    const QRectF printable = printer.pageRect(QPrinter::Point);
    // Converts device pixels to points: a side of 1200 pixels at 300 dpi gives 1200 * 72 / 300 =
    // 288.
    const double side =
        PrintSquareSide(printer.width(), printer.height()) * 72.0 / printer.resolution();
    return QRectF(printable.topLeft() - paper.topLeft(), QSizeF(side, side));
}

TDrawingDocument RingDrawing() {
    TDrawingDocument doc;
    doc.Width = 160;
    doc.Height = 100;
    doc.CentreX = 80;
    doc.CentreY = 50;
    TStrokeRecord ring;
    ring.Color = clRed;
    ring.PenWidth = 3;
    for (TOffset p : {TOffset{-50, -30}, TOffset{50, -30}, TOffset{50, 30}, TOffset{-50, 30},
                      TOffset{-50, -30}})
        ring.Points.push_back(p);
    doc.Strokes.push_back(ring);
    TFillRecord fill;
    // Lies within the ring, whose points span -50 to 50 and -30 to 30 and end where they began, so
    // the outline is closed.
    fill.Click = {10, 10};
    fill.Color = clBlue;
    // Matches the one stroke added so far; the green stroke follows later.
    fill.StrokesBefore = 1;
    doc.Fills.push_back(fill);
    TStrokeRecord across;
    across.Color = clGreen;
    across.PenWidth = 1;
    for (TOffset p : {TOffset{-70, 0}, TOffset{70, 5}})
        across.Points.push_back(p);
    doc.Strokes.push_back(across);
    return doc;
}

std::vector<PdfImage> PdfImages(const QString& pdf) {
    const ToolRun run = RunTool(QStringLiteral("pdfimages"), {"-f", "1", "-l", "1", "-list", pdf});
    EXPECT_TRUE(run.ok) << "pdfimages (poppler-utils): " << run.output.toStdString();
    std::vector<PdfImage> images;
    bool table = false;
    for (const QString& line : run.output.split(QLatin1Char('\n'))) {
        // The dashed rule separates the column headings from the rows, so nothing above it is
        // taken as an image.
        if (line.startsWith(QStringLiteral("---"))) {
            table = true;
            continue;
        }
        // Columns are padded with runs of spaces; simplified() reduces each to one, which keeps
        // the field indexes below fixed. The empty last line is dropped by the size check.
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (!table || f.size() < 9) continue;
        images.push_back({f[3].toInt(), f[4].toInt(), f[8]});
    }
    return images;
}

QImage StackedImages(const QString& pdf) {
    const QString prefix = pdf + QStringLiteral(".img");
    const ToolRun run =
        RunTool(QStringLiteral("pdfimages"), {"-f", "1", "-l", "1", "-png", pdf, prefix});
    EXPECT_TRUE(run.ok) << "pdfimages -png: " << run.output.toStdString();
    std::vector<QImage> parts;
    int width = 0, height = 0;
    for (int i = 0;; ++i) {
        // pdfimages numbers its files from 000, so the names are tried in turn until one fails to
        // load.
        QImage part(prefix + QStringLiteral("-%1.png").arg(i, 3, 10, QLatin1Char('0')));
        if (part.isNull()) break;
        parts.push_back(part.convertToFormat(QImage::Format_RGB32));
        width = std::max(width, part.width());
        height += part.height();
    }
    if (parts.empty()) return {};
    QImage stacked(width, height, QImage::Format_RGB32);
    // Parts narrower than the widest leave white at their right.
    stacked.fill(Qt::white);
    QPainter painter(&stacked);
    int y = 0;
    for (const QImage& part : parts) {
        painter.drawImage(0, y, part);
        y += part.height();
    }
    return stacked;
}

void ExpectSquareOnPage(const QString& pdf, const QRectF& expected) {
    EXPECT_EQ(PageCount(pdf), 1);
    const QImage page = Rasterise(pdf);
    // Stops here on a null page, before its pixels are read.
    ASSERT_FALSE(page.isNull());
    const QRect ink = InkBounds(page);
    SCOPED_TRACE(testing::Message()
                 << "ink at " << ink.x() << "," << ink.y() << " size " << ink.width() << "x"
                 << ink.height() << "; expected " << expected.x() << "," << expected.y() << " side "
                 << expected.width());
    // Rasterising rounds each edge to a whole pixel.
    EXPECT_NEAR(ink.left(), expected.left(), 1.5);
    EXPECT_NEAR(ink.top(), expected.top(), 1.5);
    // QRect::right() is the last pixel inside, not the edge: ink from 10 with width 100 has
    // right() 109 and its edge at 110.
    EXPECT_NEAR(ink.right() + 1, expected.right(), 1.5);
    EXPECT_NEAR(ink.bottom() + 1, expected.bottom(), 1.5);
    const QPoint c = ink.center();
    // A quarter of the size away from the centre is the middle of each coloured quarter, clear of
    // blended borders.
    const int dx = ink.width() / 4, dy = ink.height() / 4;
    EXPECT_TRUE(Near(page.pixel(c.x() - dx, c.y() - dy), clRed)) << "top left";
    EXPECT_TRUE(Near(page.pixel(c.x() + dx, c.y() - dy), clBlue)) << "top right";
    EXPECT_TRUE(Near(page.pixel(c.x() - dx, c.y() + dy), clGreen)) << "bottom left";
    EXPECT_TRUE(Near(page.pixel(c.x() + dx, c.y() + dy), clBlack)) << "bottom right";
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/PagePdf.h"

#include "base/Exceptions.h"
#include "base/TWorkerPool.h"
#include "output/PngFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QIODevice>

#include <cstdio>
#include <vector>

namespace skrivel {

namespace {

[[noreturn]] void WriteError() {
    throw EWriteError(QCoreApplication::translate("skrivel::Errors", "Stream write error"));
}

// A number as PDF writes it: fixed point, enough places for a thousandth of a device pixel.
QByteArray Number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", v);
    QByteArray s(text);
    // Chopping stops at the point, so zeros before it survive: "12.50000" becomes "12.5", and
    // "100.00000" becomes "100." and then "100".
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.')) s.chop(1);
    // A tiny negative value such as -0.000001 rounds to "-0.00000" and is cut down to "-0".
    if (s == "-0") s = "0";
    return s;
}

// A text string as UTF-16 with its byte order mark, in hexadecimal.
QByteArray TextString(const QString& text) {
    QByteArray s = "<FEFF";
    // The extra bit forces five digits, and mid(1) drops the leading 1, which leaves four with
    // their zeros: 'A' is 0x41, then 10041, then 0041. Characters past the first 65536 come as two
    // units, as UTF-16 wants.
    for (const QChar c : text)
        s += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
    return s + '>';
}

// Counts the bytes it writes, because the table at a PDF's end gives the offset of each object.
// Write each object between Begin and End, and call Finish once, after the last.
class TPdfWriter {
public:
    explicit TPdfWriter(QIODevice& device) : device_(device) {}

    void Put(const QByteArray& bytes) { Put(bytes.constData(), std::size_t(bytes.size())); }
    void Put(const void* data, std::size_t n) {
        // A short write counts as a failure just like an error, since every later offset would be
        // wrong.
        if (device_.write(static_cast<const char*>(data), qint64(n)) != qint64(n)) WriteError();
        at_ += n;
    }

    // Starts object `number`, recording where it begins.
    void Begin(int number) {
        // Objects may come in any order, but the numbers must leave no gap: Finish lists each slot
        // from 1 up as an object in use, and a skipped one would point to offset 0.
        if (offsets_.size() <= std::size_t(number)) offsets_.resize(std::size_t(number) + 1);
        offsets_[std::size_t(number)] = at_;
        Put(QByteArray::number(number) + " 0 obj\n");
    }
    void End() { Put(QByteArrayLiteral("endobj\n")); }

    void Finish(int root, int info) {
        // Taken before the table is written, because startxref must give the table's beginning.
        const std::size_t xref = at_;
        Put("xref\n0 " + QByteArray::number(qsizetype(offsets_.size())) + "\n");
        Put(QByteArrayLiteral("0000000000 65535 f \n"));
        for (std::size_t i = 1; i < offsets_.size(); ++i) {
            // Each entry must be exactly 20 bytes: ten digits, a space, five digits, a space, the
            // letter, a space and a line feed. Readers find an entry by multiplying.
            char entry[24];
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets_[i]);
            Put(entry, 20);
        }
        Put("trailer\n<< /Size " + QByteArray::number(qsizetype(offsets_.size())) + " /Root " +
            QByteArray::number(root) + " 0 R /Info " + QByteArray::number(info) +
            " 0 R >>\nstartxref\n" + QByteArray::number(qulonglong(xref)) + "\n%%EOF\n");
    }

private:
    QIODevice& device_;
    std::size_t at_ = 0;
    // Slot 0 is there from the start for the free entry that heads the table, so the vector's size
    // is also the trailer's /Size: seven objects give 8.
    std::vector<std::size_t> offsets_{0};
};

// Without a palette the pixels are plain RGB. With one, PDF wants the highest index, not the
// number of colours: black and white give "[/Indexed /DeviceRGB 1 <000000FFFFFF>]".
QByteArray ColorSpace(const TPngImageData& data) {
    if (data.Palette.empty()) return "/DeviceRGB";
    QByteArray table;
    for (const QRgb c : data.Palette) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", qRed(c), qGreen(c), qBlue(c));
        table += hex;
    }
    return "[/Indexed /DeviceRGB " + QByteArray::number(qsizetype(data.Palette.size()) - 1) + " <" +
           table + ">]";
}

} // namespace

void WritePagePdf(QIODevice& device, const TPdfPage& page, TWorkerPool* pool) {
    TWorkerPool& threads = pool ? *pool : TWorkerPool::Shared();
    // The pictures at once, each on one thread: a page's bands are many, each too small to share.
    std::vector<TPngImageData> encoded(page.Images.size());
    // Each job fills only its own slot of a vector that already has its full size.
    threads.Run(encoded.size(), [&](std::size_t i) {
        encoded[i] = EncodePngImageData(page.Images[i].Image, &threads);
    });

    // Objects: 1 catalogue, 2 page tree, 3 page, 4 contents, 5 information, then the pictures.
    constexpr int kCatalog = 1, kPages = 2, kPage = 3, kContents = 4, kInfo = 5, kFirstImage = 6;
    const double height = page.Size.height();
    QByteArray contents, names;
    // On a page 842 high, a picture at left 50 and top 100, 200 wide and 300 high, has its bottom
    // at 400 and gives "q 200 0 0 300 50 442 cm /Im0 Do Q". The q and Q keep one picture's matrix
    // from acting on the next.
    for (std::size_t i = 0; i < page.Images.size(); ++i) {
        const QRectF& r = page.Images[i].Place;
        const QByteArray name = "/Im" + QByteArray::number(qsizetype(i));
        // An image fills the unit square; PDF's y runs up from the paper's bottom.
        contents += "q " + Number(r.width()) + " 0 0 " + Number(r.height()) + ' ' +
                    Number(r.left()) + ' ' + Number(height - r.bottom()) + " cm " + name +
                    " Do Q\n";
        // Picture i is object 6 + i, the number its Begin uses further down. The page may name it
        // before it is written, since readers look objects up in the table.
        names += name + ' ' + QByteArray::number(kFirstImage + int(i)) + " 0 R ";
    }

    TPdfWriter out(device);
    // The binary comment marks the file as holding bytes past ASCII.
    out.Put(QByteArrayLiteral("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
    out.Begin(kCatalog);
    out.Put("<< /Type /Catalog /Pages " + QByteArray::number(kPages) + " 0 R >>\n");
    out.End();
    out.Begin(kPages);
    out.Put("<< /Type /Pages /Kids [" + QByteArray::number(kPage) + " 0 R] /Count 1 >>\n");
    out.End();
    out.Begin(kPage);
    out.Put("<< /Type /Page /Parent " + QByteArray::number(kPages) + " 0 R /MediaBox [0 0 " +
            Number(page.Size.width()) + ' ' + Number(height) + "] /Resources << /XObject << " +
            names + ">> >> /Contents " + QByteArray::number(kContents) + " 0 R >>\n");
    out.End();
    out.Begin(kContents);
    out.Put("<< /Length " + QByteArray::number(contents.size()) + " >>\nstream\n" + contents +
            "endstream\n");
    out.End();
    out.Begin(kInfo);
    out.Put("<< /Title " + TextString(page.Title) + " /Creator " + TextString(page.Creator) +
            " >>\n");
    out.End();
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const TPngImageData& data = encoded[i];
        const QImage& image = page.Images[i].Image;
        // The length stands in the dictionary ahead of the data, so the pieces are added up first.
        std::size_t length = 0;
        for (const auto& piece : data.Pieces)
            length += piece.second;
        // Decides colour space, channels and depth together: one channel of data.Bits with a
        // palette, otherwise three of 8 bits.
        const bool indexed = !data.Palette.empty();
        const QByteArray bits = QByteArray::number(indexed ? data.Bits : 8);
        out.Begin(kFirstImage + int(i));
        // Predictor 15 tells the reader that the inflated rows carry PNG's filter bytes, so the
        // PNG data goes in as it is. /Colors, /BitsPerComponent and /Columns must match the
        // encoded rows, or the reader would split them in the wrong places.
        out.Put("<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(image.width()) +
                " /Height " + QByteArray::number(image.height()) + " /ColorSpace " +
                ColorSpace(data) + " /BitsPerComponent " + bits +
                " /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " +
                (indexed ? "1" : "3") + " /BitsPerComponent " + bits + " /Columns " +
                QByteArray::number(image.width()) + " >> /Length " +
                QByteArray::number(qulonglong(length)) + " >>\nstream\n");
        for (const auto& [bytes, size] : data.Pieces)
            out.Put(bytes.get(), size);
        // The line feed before endstream is not part of the data and is not counted in /Length.
        out.Put(QByteArrayLiteral("\nendstream\n"));
        out.End();
    }
    out.Finish(kCatalog, kInfo);
}

} // namespace skrivel

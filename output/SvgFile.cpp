// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/SvgFile.h"

#include "base/Exceptions.h"
#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingEngine.h"
#include "output/PixelOutline.h"
#include "output/SaveReplacing.h"

#include <QCoreApplication>
#include <QIODevice>

#include <charconv>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace skrivel {

namespace {

// Text gathered into pieces of about a megabyte for the device.
class TTextWriter {
public:
    // The spare 256 bytes let a short append run past the piece size without the string having to
    // grow; a longer one, such as a fill's outline, may still enlarge it.
    explicit TTextWriter(QIODevice& device) : device_(device) { text_.reserve(kPiece + 256); }
    // Nothing is flushed here: text still gathered is dropped, so whoever uses the writer must
    // call Flush last, where a failure can still throw.
    ~TTextWriter() = default;

    TTextWriter& operator<<(std::string_view s) {
        text_.append(s);
        if (text_.size() >= kPiece) Flush();
        return *this;
    }
    // 24 characters are enough for the longest value, 19 digits and a sign, so the conversion
    // cannot fail.
    TTextWriter& operator<<(std::int64_t v) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        return *this << std::string_view(digits, std::size_t(end - digits));
    }
    // A pixel's centre: the canvas's pixel (x, y) covers [x, x + 1) x [y, y + 1).
    void Centre(int v) {
        *this << std::int64_t(v);
        // Appended directly, past the size check; the next << makes up for it.
        text_.append(".5");
    }
    // Writes #rrggbb, each part as its high and then its low four bits: 200 is 12 and 8, hence
    // "c8".
    void Colour(TColor c) {
        static constexpr char kHex[] = "0123456789abcdef";
        const QRgb rgb = ColorToRgb(c);
        const int parts[3] = {qRed(rgb), qGreen(rgb), qBlue(rgb)};
        text_.push_back('#');
        for (int p : parts) {
            text_.push_back(kHex[p >> 4]);
            text_.push_back(kHex[p & 15]);
        }
    }
    // A short write counts as a failure just as an error does, since the rest of the text would be
    // missing from the file.
    void Flush() {
        if (device_.write(text_.data(), qint64(text_.size())) != qint64(text_.size()))
            throw EWriteError(QCoreApplication::translate("skrivel::Errors", "Stream write error"));
        text_.clear();
    }

private:
    static constexpr std::size_t kPiece = 1 << 20;
    QIODevice& device_;
    std::string text_;
};

// Each line is a subpath of its own, so every one gets its round caps: (3, 4) to (10, 4) becomes
// "M3.5 4.5L10.5 4.5". The id goes out unescaped and must need no escaping in XML.
void Group(TTextWriter& out, std::string_view id, const TDrawingEngine::TLineGroup& group) {
    out << "<g id=\"" << id << "\" fill=\"none\" stroke=\"";
    out.Colour(group.Color);
    // The canvas draws a line of width 0 or 1 one pixel across.
    out << "\" stroke-width=\"" << std::int64_t(std::max(group.Width, 1))
        << "\" stroke-linecap=\"round\">\n<path d=\"";
    bool first = true;
    for (const TLine& line : group.Lines) {
        if (!first) out << " ";
        first = false;
        out << "M";
        out.Centre(line.From.x());
        out << " ";
        out.Centre(line.From.y());
        out << "L";
        out.Centre(line.To.x());
        out << " ";
        out.Centre(line.To.y());
    }
    out << "\"/>\n</g>\n";
}

struct TFillShape {
    std::uint32_t StrokesBefore = 0;
    TColor Color = 0;
    // Empty when the fill changed no pixel.
    std::string Outline;
};

// The pixels each fill changed, found by replaying the drawing aside at the canvas's own size.
std::vector<TFillShape> FillShapes(const TDrawingEngine& engine) {
    std::vector<TFillShape> shapes;
    if (engine.Fills().empty()) return shapes;
    TDrawingDocument doc = engine.Document();
    doc.Picture = QImage();
    auto canvas = std::make_shared<TCanvas>();
    canvas->SetSize(engine.Canvas().Width(), engine.Canvas().Height());
    TDrawingEngine aside(canvas);
    QImage before;
    // Called twice for a fill: before it is painted, to keep the picture, and after, to compare.
    // It must be set before OpenDocument, which does the replay.
    aside.WatchFillReplays([&](std::size_t f, bool done) {
        const QImage& now = canvas->Image();
        if (!done) {
            // A deep copy, as the canvas goes on painting into its own image.
            before = now.copy();
            return;
        }
        const int w = now.width(), h = now.height();
        // An inside-out box that the first changed pixel sets right; bottom stays at -1 when there
        // is none.
        int top = h, bottom = -1, left = w, right = -1;
        for (int y = 0; y < h; ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(now.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if (a[x] != b[x]) {
                    top = std::min(top, y), bottom = y;
                    left = std::min(left, x), right = std::max(right, x);
                }
        }
        // Added even when nothing changed, so that later fills keep their numbers.
        TFillShape& shape = shapes.emplace_back();
        shape.StrokesBefore = aside.Fills()[f].StrokesBefore;
        shape.Color = aside.Fills()[f].Color;
        if (bottom < 0) return;
        TPixelMask mask;
        // Both corners are inside the box: left 3 and right 5 make a width of 3.
        mask.Box = QRect(QPoint(left, top), QPoint(right, bottom));
        mask.In.resize(std::size_t(mask.Box.width()) * std::size_t(mask.Box.height()));
        for (int y = top; y <= bottom; ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(now.constScanLine(y));
            std::uint8_t* row =
                mask.In.data() + std::size_t(y - top) * std::size_t(mask.Box.width());
            for (int x = left; x <= right; ++x)
                row[x - left] = a[x] != b[x];
        }
        shape.Outline = PixelOutline(mask);
    });
    aside.OpenDocument(doc);
    return shapes;
}

// Ids count from 1, and a fill without an outline leaves a gap in them.
void Fill(TTextWriter& out, std::size_t index, const TFillShape& shape) {
    if (shape.Outline.empty()) return;
    out << "<path id=\"fill-" << std::int64_t(index + 1) << "\" fill=\"";
    out.Colour(shape.Color);
    out << "\" fill-rule=\"nonzero\" stroke=\"none\" d=\"" << shape.Outline << "\"/>\n";
}

} // namespace

void WriteSvg(QIODevice& device, const TDrawingEngine& engine) {
    TTextWriter out(device);
    const std::int64_t w = engine.Canvas().Width(), h = engine.Canvas().Height();
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << w
        << "\" height=\"" << h << "\" viewBox=\"0 0 " << w << " " << h << "\">\n"
        << "<rect id=\"canvas\" width=\"" << w << "\" height=\"" << h << "\" fill=\"#ffffff\"/>\n";
    const TDrawingEngine::TLineGroup guides = engine.GuideLines();
    if (!guides.Lines.empty()) Group(out, "guides", guides);
    // Each fill after the strokes drawn before it, as the canvas paints them.
    const std::vector<TFillShape> fills = FillShapes(engine);
    // The next fill to write. It only moves forward, so each fill is written once, and the fills
    // must come in rising order of StrokesBefore.
    std::size_t f = 0;
    const auto fillsUpTo = [&](std::uint32_t strokes) {
        for (; f < fills.size() && fills[f].StrokesBefore <= strokes; ++f)
            Fill(out, f, fills[f]);
    };
    fillsUpTo(0);
    // After stroke i, i + 1 strokes are down: a fill with StrokesBefore 2 follows "stroke-2". A
    // stroke without lines writes no group but still lets its fills out.
    engine.ForEachStrokeLines([&](std::int32_t i, const TDrawingEngine::TLineGroup& lines) {
        if (!lines.Lines.empty()) Group(out, "stroke-" + std::to_string(i + 1), lines);
        fillsUpTo(std::uint32_t(i + 1));
    });
    // Whatever fills remain, even if their count exceeds the strokes visited.
    fillsUpTo(std::numeric_limits<std::uint32_t>::max());
    out << "</svg>\n";
    out.Flush();
}

QByteArray EncodeSvg(const TDrawingEngine& engine) {
    return EncodeToBytes([&](QIODevice& device) { WriteSvg(device, engine); });
}

void SaveSvgToFile(const QString& fileName, const TDrawingEngine& engine) {
    SaveReplacing(fileName, [&](QIODevice& device) { WriteSvg(device, engine); });
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/SvgFile.h"

#include "base/Exceptions.h"
#include "drawing/TDrawingEngine.h"
#include "output/SaveReplacing.h"

#include <QCoreApplication>
#include <QIODevice>

#include <charconv>
#include <string>

namespace skrivel {

namespace {

// Text gathered into pieces of about a megabyte for the device.
class TTextWriter {
public:
    explicit TTextWriter(QIODevice& device) : device_(device) { text_.reserve(kPiece + 256); }
    ~TTextWriter() = default;

    TTextWriter& operator<<(std::string_view s) {
        text_.append(s);
        if (text_.size() >= kPiece) Flush();
        return *this;
    }
    TTextWriter& operator<<(std::int64_t v) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        return *this << std::string_view(digits, std::size_t(end - digits));
    }
    // A pixel's centre: the canvas's pixel (x, y) covers [x, x + 1) x [y, y + 1).
    void Centre(int v) {
        *this << std::int64_t(v);
        text_.append(".5");
    }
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
    engine.ForEachStrokeLines([&](std::int32_t i, const TDrawingEngine::TLineGroup& lines) {
        if (lines.Lines.empty()) return;
        Group(out, "stroke-" + std::to_string(i + 1), lines);
    });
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

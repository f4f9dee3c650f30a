// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Run by the build: turns the icon's bitmaps into a C++ source of their pixels, so that the
// program shows its icon without reading an image file at every start.
//   skrivel2-icon-pixels OUT.cpp ICON.png...
// Each picture is kept as the window system is sent it: straight (not premultiplied) 32-bit
// ARGB, after the toolkit's own round trip through its premultiplied pixmap form, so that the
// bytes equal those a decoded file would give.
#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.cpp ICON.png...\n", argv[0]);
        return 2;
    }
    QByteArray out = "// Made by the build from the icon's bitmaps: do not edit.\n"
                     "#include \"app/IconPixels.h\"\n\n"
                     "namespace skrivel {\n\nnamespace {\n\n";
    QByteArray table;
    for (int i = 2; i < argc; ++i) {
        const QImage file(QString::fromLocal8Bit(argv[i]));
        if (file.isNull() || file.width() != file.height()) {
            std::fprintf(stderr, "%s: not a square picture\n", argv[i]);
            return 1;
        }
        const QImage image = file.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                 .convertToFormat(QImage::Format_ARGB32);
        const QByteArray name = "kSide" + QByteArray::number(image.width());
        out += "alignas(16) const unsigned char " + name + "[] =\n";
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = image.constScanLine(y);
            const int bytes = image.width() * 4;
            for (int x = 0; x < bytes; x += 32) {
                out += "    \"";
                for (int b = x; b < std::min(bytes, x + 32); ++b) {
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02x", row[b]);
                    out += hex;
                }
                out += "\"\n";
            }
        }
        out += "    ;\n\n";
        table += "    {" + QByteArray::number(image.width()) + ", " + name + "},\n";
    }
    out += "const TIconPixels kIcons[] = {\n" + table + "};\n\n} // namespace\n\n";
    out += "std::span<const TIconPixels> BuiltInIconPixels() {\n    return kIcons;\n}\n\n"
           "} // namespace skrivel\n";
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        std::fprintf(stderr, "%s: cannot write\n", argv[1]);
        return 1;
    }
    return 0;
}

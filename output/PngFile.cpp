// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/PngFile.h"

#include "base/Exceptions.h"
#include "output/SaveReplacing.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QImage>

#include <spng.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace skrivel {

namespace {

[[noreturn]] void WriteError() {
    throw EWriteError(QCoreApplication::translate("skrivel::Errors", "Stream write error"));
}

struct TContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

int WriteToDevice(spng_ctx*, void* user, void* data, std::size_t length) {
    auto* device = static_cast<QIODevice*>(user);
    return device->write(static_cast<const char*>(data), qint64(length)) == qint64(length)
               ? 0
               : SPNG_IO_ERROR;
}

// The picture's colours when there are at most 256, with each pixel's index; empty otherwise.
struct TPalette {
    std::vector<QRgb> Colors;
    std::vector<std::uint8_t> Indices; // row after row

    bool Build(const QImage& image) {
        const int w = image.width(), h = image.height();
        Indices.resize(std::size_t(w) * std::size_t(h));
        // Open addressing on 512 slots: at most 256 colours, so never full.
        std::array<QRgb, 512> keys;
        std::array<std::int16_t, 512> values;
        values.fill(-1);
        QRgb last = 0;
        std::uint8_t lastIndex = 0;
        bool haveLast = false;
        for (int y = 0; y < h; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            std::uint8_t* out = Indices.data() + std::size_t(y) * std::size_t(w);
            for (int x = 0; x < w; ++x) {
                const QRgb c = row[x] & 0xFFFFFF;
                if (!haveLast || c != last) {
                    std::size_t slot = (c * 2654435761u) >> 23;
                    while (values[slot] >= 0 && keys[slot] != c)
                        slot = (slot + 1) & 511;
                    if (values[slot] < 0) {
                        if (Colors.size() == 256) return false;
                        keys[slot] = c;
                        values[slot] = std::int16_t(Colors.size());
                        Colors.push_back(c);
                    }
                    last = c;
                    lastIndex = std::uint8_t(values[slot]);
                    haveLast = true;
                }
                out[x] = lastIndex;
            }
        }
        return true;
    }
};

int BitsFor(std::size_t colors) {
    if (colors <= 2) return 1;
    if (colors <= 4) return 2;
    if (colors <= 16) return 4;
    return 8;
}

void Check(int error) {
    if (error == SPNG_IO_ERROR) WriteError();
    if (error != 0)
        throw EWriteError(QCoreApplication::translate("skrivel::Errors", "Stream write error (%1)")
                              .arg(QString::fromLatin1(spng_strerror(error))));
}

} // namespace

void WritePng(QIODevice& device, const QImage& source) {
    const QImage image =
        source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
            ? source
            : source.convertToFormat(QImage::Format_RGB32);
    const std::unique_ptr<spng_ctx, TContextFree> owner(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_ctx* ctx = owner.get();
    if (!ctx) throw std::bad_alloc();
    Check(spng_set_png_stream(ctx, WriteToDevice, &device));

    const int w = image.width(), h = image.height();
    TPalette palette;
    const bool indexed = palette.Build(image);
    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(w);
    ihdr.height = std::uint32_t(h);
    if (indexed) {
        ihdr.bit_depth = std::uint8_t(BitsFor(palette.Colors.size()));
        ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
        spng_plte plte{};
        plte.n_entries = std::uint32_t(palette.Colors.size());
        for (std::size_t i = 0; i < palette.Colors.size(); ++i)
            plte.entries[i] = {std::uint8_t(qRed(palette.Colors[i])),
                               std::uint8_t(qGreen(palette.Colors[i])),
                               std::uint8_t(qBlue(palette.Colors[i])), 0};
        Check(spng_set_ihdr(ctx, &ihdr));
        Check(spng_set_plte(ctx, &plte));
        // Indices have no gradients for a filter to find.
        Check(spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE));
    } else {
        ihdr.bit_depth = 8;
        ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
        Check(spng_set_ihdr(ctx, &ihdr));
    }
    // Chosen by bench_output: on a drawing's palette indices, runs only (Z_RLE) are four times
    // faster than the usual search at level 6 and still smaller than the toolkit's file; true
    // colour keeps the search, at a middling level.
    if (indexed) {
        Check(spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 6));
        Check(spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY, Z_RLE));
    } else {
        Check(spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 3));
    }
    Check(spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                            SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));

    std::vector<std::uint8_t> row;
    if (indexed) {
        const int bits = ihdr.bit_depth;
        const int perByte = 8 / bits;
        row.resize(std::size_t((w + perByte - 1) / perByte));
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* in = palette.Indices.data() + std::size_t(y) * std::size_t(w);
            if (bits == 8) {
                std::memcpy(row.data(), in, std::size_t(w));
            } else {
                std::fill(row.begin(), row.end(), 0);
                for (int x = 0; x < w; ++x)
                    row[std::size_t(x / perByte)] |=
                        std::uint8_t(in[x] << (8 - bits - (x % perByte) * bits));
            }
            const int error = spng_encode_row(ctx, row.data(), row.size());
            if (error != 0 && !(error == SPNG_EOI && y == h - 1)) Check(error);
        }
    } else {
        row.resize(std::size_t(w) * 3);
        for (int y = 0; y < h; ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                row[std::size_t(x) * 3] = std::uint8_t(qRed(in[x]));
                row[std::size_t(x) * 3 + 1] = std::uint8_t(qGreen(in[x]));
                row[std::size_t(x) * 3 + 2] = std::uint8_t(qBlue(in[x]));
            }
            const int error = spng_encode_row(ctx, row.data(), row.size());
            if (error != 0 && !(error == SPNG_EOI && y == h - 1)) Check(error);
        }
    }
}

QByteArray EncodePng(const QImage& image) {
    return EncodeToBytes([&](QIODevice& device) { WritePng(device, image); });
}

void SavePngToFile(const QString& fileName, const QImage& image) {
    SaveReplacing(fileName, [&](QIODevice& device) { WritePng(device, image); });
}

} // namespace skrivel

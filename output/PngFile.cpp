// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/PngFile.h"

#include "base/Exceptions.h"
#include "base/TWorkerPool.h"
#include "output/SaveReplacing.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QImage>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace skrivel {

namespace {

// Covers a device that took fewer bytes than it was given. Check calls it for SPNG_IO_ERROR, so
// this case gets the plain message without libspng's text.
[[noreturn]] void WriteError() {
    throw EWriteError(QCoreApplication::translate("skrivel::Errors", "Stream write error"));
}

[[noreturn]] void WriteError(const char* reason) {
    throw EWriteError(QCoreApplication::translate("skrivel::Errors", "Stream write error (%1)")
                          .arg(QString::fromLatin1(reason)));
}

// Rows of the picture looked at together when finding its colours.
constexpr std::size_t kPalettePixels = std::size_t(1) << 18;
// The most handed to the device at once.
constexpr std::size_t kWritePiece = std::size_t(1) << 20;
// The most one IDAT chunk holds; the format allows up to 2^31 - 1.
constexpr std::size_t kMaxChunk = std::size_t(1) << 30;

// The colours of a run of rows, in the order they first appear, each pixel given its index
// among them; fails past 256 colours.
bool FindColors(const QImage& image, int from, int to, std::vector<QRgb>& colors,
                std::uint8_t* indices, const std::atomic<bool>& givenUp) {
    const int w = image.width();
    // Open addressing on 512 slots: at most 256 colours, so never full.
    std::array<QRgb, 512> keys;
    std::array<std::int16_t, 512> values;
    values.fill(-1);
    QRgb last = 0;
    std::uint8_t lastIndex = 0;
    bool haveLast = false;
    for (int y = from; y < to; ++y) {
        if (givenUp.load(std::memory_order_relaxed)) return false;
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* out = indices + std::size_t(y - from) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            const QRgb c = row[x] & 0xFFFFFF;
            if (!haveLast || c != last) {
                std::size_t slot = (c * 2654435761u) >> 23;
                while (values[slot] >= 0 && keys[slot] != c)
                    slot = (slot + 1) & 511;
                if (values[slot] < 0) {
                    if (colors.size() == 256) return false;
                    keys[slot] = c;
                    values[slot] = std::int16_t(colors.size());
                    colors.push_back(c);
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

// The picture's colours when there are at most 256, in the order they first appear row after
// row, with each pixel's index; found in pieces of rows across the pool, each piece with its
// own indices, which Map turns into the picture's.
struct TPalette {
    std::vector<QRgb> Colors;
    std::unique_ptr<std::uint8_t[]> Indices;         // row after row, each piece's own
    std::vector<std::array<std::uint8_t, 256>> Maps; // a piece's index to the picture's
    int PieceRows = 1;

    bool Build(const QImage& image, TWorkerPool& pool) {
        const int w = image.width(), h = image.height();
        // Not cleared: every piece writes its own rows, and so is first to touch them.
        Indices = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(w) * std::size_t(h));
        PieceRows = int(std::max<std::size_t>(1, kPalettePixels / std::size_t(w)));
        const std::size_t pieces = (std::size_t(h) + PieceRows - 1) / std::size_t(PieceRows);
        std::vector<std::vector<QRgb>> found(pieces);
        std::atomic<bool> givenUp = false;
        pool.Run(pieces, [&](std::size_t p) {
            const int from = int(p) * PieceRows, to = std::min(h, from + PieceRows);
            if (!FindColors(image, from, to, found[p],
                            Indices.get() + std::size_t(from) * std::size_t(w), givenUp))
                givenUp = true;
        });
        if (givenUp) return false;
        // Joined in order of the pieces, the colours stay in the order they first appear.
        std::array<QRgb, 512> keys;
        std::array<std::int16_t, 512> values;
        values.fill(-1);
        Maps.resize(pieces);
        for (std::size_t p = 0; p < pieces; ++p) {
            for (std::size_t i = 0; i < found[p].size(); ++i) {
                const QRgb c = found[p][i];
                std::size_t slot = (c * 2654435761u) >> 23;
                while (values[slot] >= 0 && keys[slot] != c)
                    slot = (slot + 1) & 511;
                if (values[slot] < 0) {
                    if (Colors.size() == 256) return false;
                    keys[slot] = c;
                    values[slot] = std::int16_t(Colors.size());
                    Colors.push_back(c);
                }
                Maps[p][i] = std::uint8_t(values[slot]);
            }
        }
        return true;
    }
};

// Picks the smallest depth PNG allows for indexed pixels: 3 colours take 2 bits, 5 take 4 and 17
// take 8.
int BitsFor(std::size_t colors) {
    if (colors <= 2) return 1;
    if (colors <= 4) return 2;
    if (colors <= 16) return 4;
    return 8;
}

void PutU32(std::uint8_t* out, std::uint32_t v) {
    out[0] = std::uint8_t(v >> 24);
    out[1] = std::uint8_t(v >> 16);
    out[2] = std::uint8_t(v >> 8);
    out[3] = std::uint8_t(v);
}

// Bytes of a zlib stream, kept without being cleared first.
struct TBytes {
    std::unique_ptr<std::uint8_t[]> Data;
    std::size_t Size = 0, Room = 0;

    void Reserve(std::size_t room) {
        if (room <= Room) return;
        auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(room);
        if (Size) std::memcpy(bigger.get(), Data.get(), Size);
        Data = std::move(bigger);
        Room = room;
    }
};

// One piece of the image data: a raw deflate stream of its rows, ended on a byte boundary
// (or finished, for the last piece), so that the pieces joined in order are one stream.
struct TBand {
    TBytes Out;
    uLong Adler = 1;
    std::size_t RawBytes = 0;
};

class TDeflater {
public:
    TDeflater(int level, int strategy, TBytes& out) : out_(out) {
        const int error = deflateInit2(&z_, level, Z_DEFLATED, -15, 8, strategy);
        if (error == Z_MEM_ERROR) throw std::bad_alloc();
        if (error != Z_OK) WriteError(zError(error));
    }
    ~TDeflater() { deflateEnd(&z_); }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    void Bound(std::size_t raw) { out_.Reserve(out_.Size + deflateBound(&z_, uLong(raw)) + 16); }

    void Put(const std::uint8_t* data, std::size_t n, int flush) {
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = uInt(n);
        for (;;) {
            if (out_.Room - out_.Size < 64) out_.Reserve(out_.Room * 2 + 64);
            z_.next_out = out_.Data.get() + out_.Size;
            z_.avail_out = uInt(std::min<std::size_t>(out_.Room - out_.Size, kMaxChunk));
            const uInt room = z_.avail_out;
            const int error = deflate(&z_, flush);
            out_.Size += room - z_.avail_out;
            if (error == Z_STREAM_END) return;
            if (error != Z_OK && error != Z_BUF_ERROR) WriteError(zError(error));
            // A flush is done when deflate leaves room to spare; a finish only at the end.
            if (flush != Z_FINISH && z_.avail_in == 0 && z_.avail_out != 0) return;
        }
    }

private:
    z_stream z_{};
    TBytes& out_;
};

// The filters' minimum sum of absolute differences, trying each in turn, keeping the first
// of the smallest: what a general-purpose encoder does by default for 8-bit colour.
class TFilters {
public:
    explicit TFilters(std::size_t width, std::size_t bpp) : n_(width), bpp_(bpp) {
        for (auto& row : rows_)
            row.resize(n_ + 1);
    }

    // The filtered row with its filter type in front.
    const std::uint8_t* Filter(const std::uint8_t* prev, const std::uint8_t* cur) {
        const std::uint64_t sums[5] = {Apply<0>(prev, cur), Apply<1>(prev, cur),
                                       Apply<2>(prev, cur), Apply<3>(prev, cur),
                                       Apply<4>(prev, cur)};
        std::size_t best = 0;
        for (std::size_t type = 1; type < 5; ++type)
            if (sums[type] < sums[best]) best = type;
        return rows_[best].data();
    }

private:
    template <int Type> std::uint64_t Apply(const std::uint8_t* prev, const std::uint8_t* cur) {
        std::uint8_t* out = rows_[Type].data();
        out[0] = std::uint8_t(Type);
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < n_; ++i) {
            const int a = i >= bpp_ ? cur[i - bpp_] : 0;
            const int b = prev[i];
            const int c = i >= bpp_ ? prev[i - bpp_] : 0;
            int predicted = 0;
            if constexpr (Type == 1) predicted = a;
            if constexpr (Type == 2) predicted = b;
            if constexpr (Type == 3) predicted = (a + b) / 2;
            if constexpr (Type == 4) {
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            const std::uint8_t x = std::uint8_t(cur[i] - predicted);
            out[i + 1] = x;
            sum += x <= 128 ? x : 256 - x;
        }
        return sum;
    }

    std::size_t n_, bpp_;
    std::array<std::vector<std::uint8_t>, 5> rows_;
};

void PackIndices(const std::uint8_t* in, int w, int bits, const std::uint8_t* map,
                 std::uint8_t* out) {
    if (bits == 8) {
        for (int x = 0; x < w; ++x)
            out[x] = map[in[x]];
        return;
    }
    const int perByte = 8 / bits;
    for (int x = 0; x < w; x += perByte) {
        std::uint8_t byte = 0;
        const int n = std::min(perByte, w - x);
        for (int k = 0; k < n; ++k)
            byte |= std::uint8_t(map[in[x + k]] << (8 - bits - k * bits));
        out[x / perByte] = byte;
    }
}

void RgbRow(const QImage& image, int y, std::uint8_t* out) {
    const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
        out[std::size_t(x) * 3] = std::uint8_t(qRed(in[x]));
        out[std::size_t(x) * 3 + 1] = std::uint8_t(qGreen(in[x]));
        out[std::size_t(x) * 3 + 2] = std::uint8_t(qBlue(in[x]));
    }
}

// The zlib header zlib itself writes for a 32 KiB window at this level and strategy.
std::array<std::uint8_t, 2> ZlibHeader(int level, int strategy) {
    const int levelFlags = strategy >= Z_HUFFMAN_ONLY || level < 2 ? 0
                           : level < 6                             ? 1
                           : level == 6                            ? 2
                                                                   : 3;
    unsigned header = (Z_DEFLATED + ((15 - 8) << 4)) << 8;
    header |= unsigned(levelFlags) << 6;
    header += 31 - (header % 31);
    return {std::uint8_t(header >> 8), std::uint8_t(header)};
}

class TChunkWriter {
public:
    explicit TChunkWriter(QIODevice& device) : device_(device) {}

    void Put(const std::uint8_t* data, std::size_t n) {
        for (std::size_t done = 0; done < n;) {
            const std::size_t part = std::min(n - done, kWritePiece);
            if (device_.write(reinterpret_cast<const char*>(data + done), qint64(part)) !=
                qint64(part))
                WriteError();
            done += part;
        }
    }

    void Chunk(const char type[4], const std::uint8_t* data, std::size_t n) {
        std::uint8_t head[8];
        PutU32(head, std::uint32_t(n));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0, head + 4, 4);
        if (n) crc = crc32_z(crc, data, n); // a null buffer would start the CRC again
        std::uint8_t tail[4];
        PutU32(tail, std::uint32_t(crc));
        Put(head, 8);
        Put(data, n);
        Put(tail, 4);
    }

private:
    QIODevice& device_;
};

} // namespace

int PngBandRows(int width, int bitsPerPixel) {
    const std::size_t rowBytes = (std::size_t(width) * std::size_t(bitsPerPixel) + 7) / 8 + 1;
    return int(std::max<std::size_t>(1, kPngBandBytes / rowBytes));
}

TPngImageData EncodePngImageData(const QImage& source, TWorkerPool* pool) {
    TWorkerPool& threads = pool ? *pool : TWorkerPool::Shared();
    const QImage image =
        source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
            ? source
            : source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0) WriteError("the picture is empty");
    TPalette palette;
    const bool indexed = palette.Build(image, threads);
    if (!indexed) palette = TPalette();
    const int bits = indexed ? BitsFor(palette.Colors.size()) : 24;
    // Chosen by bench_output: on a drawing's palette indices, runs only (Z_RLE) are four times
    // faster than the usual search at level 6 and still smaller than the toolkit's file; true
    // colour keeps the search, at a middling level, its rows filtered as usual.
    const int level = indexed ? 6 : 3;
    const int strategy = indexed ? Z_RLE : Z_FILTERED;
    const std::size_t rowBytes = (std::size_t(w) * std::size_t(bits) + 7) / 8;

    // Bands of rows deflated at once across the pool, each its own stream; joined in order
    // with the checksums combined they are the one zlib stream of the image data.
    const std::array<std::uint8_t, 2> header = ZlibHeader(level, strategy);
    const int bandRows = PngBandRows(w, bits);
    const std::size_t bands = (std::size_t(h) + bandRows - 1) / std::size_t(bandRows);
    std::vector<TBand> out(bands);
    threads.Run(bands, [&](std::size_t b) {
        const int from = int(b) * bandRows, to = std::min(h, from + bandRows);
        TBand& band = out[b];
        TDeflater deflater(level, strategy, band.Out);
        deflater.Bound((rowBytes + 1) * std::size_t(to - from));
        // The zlib header leads the first band.
        if (b == 0) {
            std::memcpy(band.Out.Data.get(), header.data(), 2);
            band.Out.Size = 2;
        }
        const bool last = b + 1 == bands;
        if (indexed) {
            std::vector<std::uint8_t> row(rowBytes + 1, 0); // no filter: indices have no gradients
            for (int y = from; y < to; ++y) {
                PackIndices(palette.Indices.get() + std::size_t(y) * std::size_t(w), w, bits,
                            palette.Maps[std::size_t(y / palette.PieceRows)].data(),
                            row.data() + 1);
                band.Adler = adler32_z(band.Adler, row.data(), row.size());
                deflater.Put(row.data(), row.size(),
                             y + 1 < to ? Z_NO_FLUSH
                             : last     ? Z_FINISH
                                        : Z_FULL_FLUSH);
            }
        } else {
            // Filters look at the row above, the band's first row too.
            std::vector<std::uint8_t> prev(rowBytes, 0), cur(rowBytes);
            if (from > 0) RgbRow(image, from - 1, prev.data());
            TFilters filters(rowBytes, 3);
            for (int y = from; y < to; ++y) {
                RgbRow(image, y, cur.data());
                const std::uint8_t* filtered = filters.Filter(prev.data(), cur.data());
                band.Adler = adler32_z(band.Adler, filtered, rowBytes + 1);
                deflater.Put(filtered, rowBytes + 1,
                             y + 1 < to ? Z_NO_FLUSH
                             : last     ? Z_FINISH
                                        : Z_FULL_FLUSH);
                prev.swap(cur);
            }
        }
        band.RawBytes = (rowBytes + 1) * std::size_t(to - from);
    });

    TPngImageData data;
    data.Bits = bits;
    if (indexed) data.Palette = std::move(palette.Colors);
    // The combined checksum ends the last band.
    uLong adler = 1;
    for (const TBand& band : out)
        adler = adler32_combine(adler, band.Adler, z_off_t(band.RawBytes));
    TBytes& end = out.back().Out;
    end.Reserve(end.Size + 4);
    PutU32(end.Data.get() + end.Size, std::uint32_t(adler));
    end.Size += 4;
    for (TBand& band : out)
        data.Pieces.push_back({std::move(band.Out.Data), band.Out.Size});
    return data;
}

void WritePng(QIODevice& device, const QImage& source, TWorkerPool* pool) {
    const TPngImageData data = EncodePngImageData(source, pool);
    const bool indexed = !data.Palette.empty();
    TChunkWriter writer(device);
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    writer.Put(kSignature, 8);
    std::uint8_t ihdr[13];
    PutU32(ihdr, std::uint32_t(source.width()));
    PutU32(ihdr + 4, std::uint32_t(source.height()));
    ihdr[8] = std::uint8_t(indexed ? data.Bits : 8);
    ihdr[9] = indexed ? 3 : 2;          // palette indices or red, green, blue
    ihdr[10] = ihdr[11] = ihdr[12] = 0; // deflate, adaptive filters, not interlaced
    writer.Chunk("IHDR", ihdr, sizeof ihdr);
    if (indexed) {
        std::vector<std::uint8_t> plte;
        for (const QRgb c : data.Palette)
            plte.insert(plte.end(),
                        {std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))});
        writer.Chunk("PLTE", plte.data(), plte.size());
    }
    for (const auto& [bytes, size] : data.Pieces)
        for (std::size_t done = 0; done < size;) {
            const std::size_t part = std::min(size - done, kMaxChunk);
            writer.Chunk("IDAT", bytes.get() + done, part);
            done += part;
        }
    writer.Chunk("IEND", nullptr, 0);
}

QByteArray EncodePng(const QImage& image) {
    return EncodeToBytes([&](QIODevice& device) { WritePng(device, image); });
}

void SavePngToFile(const QString& fileName, const QImage& image) {
    SaveReplacing(fileName, [&](QIODevice& device) { WritePng(device, image); });
}

} // namespace skrivel

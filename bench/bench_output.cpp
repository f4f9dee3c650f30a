// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The drawing file, PNG, SVG and the export, each against the floor or the peer its users would
// reach for, timed in pairs in one process:
// - drawing_save_10M: the Save button's work for a drawing (the file, encoded straight from the
//   engine's strokes, through the safe replace) against a raw write of the same bytes, made
//   beforehand, with the same fsync and renames, and the same early start of the disk on every
//   4 MB written;
// - drawing_load_10M: reading the file into a document against reading its bytes;
//   drawing_open_10M: reading and opening it in the engine against the redraw alone;
// - drawing_bytes_per_point: file bytes a point, for mouse input and after a resize;
// - png_save: our PNG writer (a palette where the colours allow, bands deflated on all cores)
//   against the toolkit's QImage::save as PNG at its default settings, both synced and renamed
//   alike; and the sizes;
// - png_save_vs_libpng: png_save's 4K picture against libpng on one thread at png_save_8k's
//   settings, the peer at its best beside the toolkit's defaults;
// - png_save_8k: the same writer on a 7680 x 4320 drawing against libpng on one thread at the
//   same settings: the same palette found the same way, no filter, level 6, runs only (Z_RLE),
//   or for a picture of more colours 24-bit with every filter at level 3; both synced and
//   renamed alike; and the sizes;
// - svg_export: the heaviest settings, 1,000 segments: time and bytes, for the record;
// - export_4x: --export of the default drawing at 4 x its canvas as PNG against the redraw at
//   that size plus the PNG save of it;
// - export_4x_with_fills: the same drawing with fills among its strokes against export_4x's
//   baseline with the same fills made at that size on the finished picture;
// - thumbnail_plain: --thumbnail 256 of an ordinary drawing (the default settings, 20 strokes)
//   with its budget, against the code path thumbnails took before there was one: the same
//   drawing exported fitted into 256 x 256 as PNG, its picture decoded, nothing estimated;
// - thumbnail_worst: the real program's --thumbnail 256 of the hostile 1 MB drawing (a 1 x 1
//   canvas, 100 rotations, 360 mirrors, pens of width 10), its processor time and peak memory
//   against the budget of 2 s and 256 MB.
// - print_page: the drawing of export_4x_with_fills printed on a 600 dpi A4 page to a PDF file
//   set on the toolkit's printer, rendered at the printer's resolution (the program writes that
//   PDF itself), against the canvas stretched onto the same page by the toolkit's painter as
//   before; the process's peak memory reported;
//   print_page_floor: the same page against the toolkit's floor for it, the finished picture
//   drawn whole (what the PDF writer's own encoding of so many pixels costs);
//   print_page_painter: the same page rendered and drawn in bands by the toolkit's painter, the
//   way a job that is not a PDF file goes, against the same stretched canvas;
// - svg_with_fills: that drawing's SVG with its fills traced against the SVG of its strokes
//   alone: time and bytes, for the record.
// The files go to a folder beside the program, on the build folder's disk.
// With --checks_only the PNG cases check their files decode to the picture (and the 8K one its
// bytes against libpng's) and nothing is timed.

#include "app/CommandLine.h"
#include "base/Memory.h"
#include "bench/BenchSupport.h"
#include "bench/PairedTiming.h"
#include "bench/Summary.h"
#include "drawing/TDrawingEngine.h"
#include "output/DrawingFile.h"
#include "output/PngFile.h"
#include "output/PrintCanvas.h"
#include "output/SvgFile.h"
#include "testkit/core/Paths.h"
#include "testkit/core/Presets.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#ifdef SKRIVEL_HAVE_LIBPNG
#include <png.h>
#endif
#include <zlib.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace skrivel {
namespace {

constexpr int kPairs = 11;

// Makes a finished file as durable as the program's save does: synced, moved over the target,
// the folder synced.
bool SyncAndRename(int fd, const QString& from, const QString& to) {
    const bool synced = fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!synced || !closed || std::rename(QFile::encodeName(from), QFile::encodeName(to)) != 0)
        return false;
    const int folder = open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    const bool folderSynced = fsync(folder) == 0;
    close(folder);
    return folderSynced;
}

bool WriteRaw(const QByteArray& bytes, const QString& target) {
    const QString temp = target + ".tmp";
    const int fd = open(QFile::encodeName(temp), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // In pieces, each handed to the disk at once, as the drawing file's writer does: the final
    // fsync then has less left to wait for.
    constexpr qsizetype kPiece = qsizetype(4) << 20;
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    off_t at = 0;
    while (left > 0) {
        const ssize_t n = write(fd, p, std::size_t(std::min(left, kPiece)));
        if (n <= 0) {
            close(fd);
            return false;
        }
        (void)sync_file_range(fd, at, n, SYNC_FILE_RANGE_WRITE);
        at += n;
        p += n;
        left -= n;
    }
    return SyncAndRename(fd, temp, target);
}

bool ToolkitPng(const QImage& image, const QString& target) {
    const QString temp = target + ".tmp";
    if (!image.save(temp, "PNG")) return false;
    const int fd = open(QFile::encodeName(temp), O_WRONLY | O_CLOEXEC);
    return fd >= 0 && SyncAndRename(fd, temp, target);
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Strokes from mouse input, drawn on an engine with its canvas.
struct TDrawn {
    std::shared_ptr<TCanvas> Canvas = std::make_shared<TCanvas>();
    TDrawingEngine Engine{Canvas};

    TDrawn(QSize size, const TDrawSettings& settings, int strokes, int points) {
        Canvas->SetSize(size.width(), size.height());
        Engine.CanvasResized(size.width(), size.height());
        TDrawingDocument doc = Engine.Document();
        doc.Picture = QImage();
        doc.Settings = settings;
        Engine.SetSettings(settings);
        Engine.DeriveMirrorFan();
        doc.Fan = Engine.MirrorFan();
        const QRect area(0, 0, size.width(), size.height());
        for (int s = 0; s < strokes; ++s) {
            TStrokeRecord& stroke = doc.Strokes.emplace_back();
            stroke.Color = TColor((0x123456u * std::uint32_t(s + 1)) & 0xFFFFFF);
            stroke.PenWidth = 1 + s % 10;
            for (const QPoint& p : WanderingPath(std::size_t(points), area, std::uint32_t(s)))
                stroke.Points.push_back({double(p.x() - doc.CentreX), double(p.y() - doc.CentreY)});
        }
        Engine.OpenDocument(doc);
    }
};

std::map<std::string, std::string> failures;
void Fail(benchmark::State& state, const std::string& name, const std::string& why) {
    failures[name] = why;
    state.SkipWithError(why.c_str());
}

QTemporaryDir& Folder() {
    static QTemporaryDir folder(QCoreApplication::applicationDirPath() + "/bench_output-XXXXXX");
    return folder;
}

// 100 strokes of 100,000 points on a 1280 x 800 canvas.
TDrawn& Big() {
    static TDrawn drawn({1280, 800}, PlainSettings(), 100, 100000);
    return drawn;
}

void DrawingSave(benchmark::State& state) {
    TDrawn& d = Big();
    const QString ours = Folder().filePath("ours.skrivel"), raw = Folder().filePath("raw.skrivel");
    TDrawingDocument doc = d.Engine.Document();
    const QByteArray bytes = EncodeDrawing(doc);
    doc = {};
    SaveDrawingToFile(ours, d.Engine);
    if (ReadAll(ours) != bytes) return Fail(state, "drawing_save_10M", "the file is not the bytes");
    bool ok = true;
    RunPairs(
        state, "drawing_save_10M", [&] { SaveDrawingToFile(ours, d.Engine); },
        [&] { ok = WriteRaw(bytes, raw) && ok; });
    if (!ok) Fail(state, "drawing_save_10M", "a raw write failed");
}

void DrawingLoad(benchmark::State& state) {
    const QString file = Folder().filePath("ours.skrivel");
    SaveDrawingToFile(file, Big().Engine.Document());
    std::size_t points = 0;
    RunPairs(
        state, "drawing_load_10M",
        [&] {
            const TDrawingDocument doc = LoadDrawingFromFile(file);
            points = doc.Strokes.size();
        },
        [&] { benchmark::DoNotOptimize(ReadAll(file).size()); });
    if (points != 100) Fail(state, "drawing_load_10M", "the file read back wrong");
}

void DrawingOpen(benchmark::State& state) {
    // Without its picture, so that opening redraws.
    const QString file = Folder().filePath("strokes.skrivel");
    TDrawn& d = Big();
    TDrawingDocument doc = d.Engine.Document();
    doc.Picture = QImage();
    SaveDrawingToFile(file, doc);
    doc = {};
    d.Engine.RedrawAll();
    const QImage redrawn = d.Canvas->Image().copy();
    RunPairs(
        state, "drawing_open_10M", [&] { d.Engine.OpenDocument(LoadDrawingFromFile(file)); },
        [&] { d.Engine.RedrawAll(); });
    if (d.Canvas->Image() != redrawn) Fail(state, "drawing_open_10M", "the picture differs");
}

QImage DrawingPicture(QSize size) {
    TDrawn d(size, RosetteKaleidoscopeSettings(), 12, 3000);
    d.Engine.FillAt(0, 0);
    return d.Canvas->Image().copy();
}

std::pair<qint64, qint64> pngSizes;
// Our PNG against the toolkit's: what is wrong with either, or "".
std::string CheckPng4K(const QImage& image) {
    const QString ours = Folder().filePath("ours.png"), theirs = Folder().filePath("theirs.png");
    SavePngToFile(ours, image);
    if (!ToolkitPng(image, theirs)) return "the toolkit cannot save";
    if (QImage(ours).convertToFormat(QImage::Format_RGB32) != image)
        return "our PNG is not the picture";
    pngSizes = {QFileInfo(ours).size(), QFileInfo(theirs).size()};
    return "";
}

const QImage& Picture4K() {
    static const QImage image = DrawingPicture({3840, 2160});
    return image;
}

void PngSave(benchmark::State& state) {
    const QImage& image = Picture4K();
    const QString ours = Folder().filePath("ours.png"), theirs = Folder().filePath("theirs.png");
    if (const std::string problem = CheckPng4K(image); !problem.empty())
        return Fail(state, "png_save", problem);
    RunPairs(
        state, "png_save", [&] { SavePngToFile(ours, image); }, [&] { ToolkitPng(image, theirs); });
}

#ifdef SKRIVEL_HAVE_LIBPNG
// The picture's colours as the program's writer finds them, one thread, row after row: at most
// 256, in the order they first appear, with each pixel's index; false past 256.
bool PaletteOf(const QImage& image, std::vector<QRgb>& colors, std::vector<std::uint8_t>& indices) {
    const int w = image.width(), h = image.height();
    indices.resize(std::size_t(w) * std::size_t(h));
    std::array<QRgb, 512> keys;
    std::array<std::int16_t, 512> values;
    values.fill(-1);
    QRgb last = 0;
    std::uint8_t lastIndex = 0;
    bool haveLast = false;
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* out = indices.data() + std::size_t(y) * std::size_t(w);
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

// The picture through libpng at our writer's settings; a libpng error jumps back out of it,
// so everything it needs lives in the caller, and nothing of its own outlives the jump.
[[gnu::noinline]] void WriteWithLibpng(png_structp png, png_infop info, FILE* file,
                                       const QImage& image, std::vector<QRgb>& colors,
                                       std::vector<std::uint8_t>& indices,
                                       std::vector<std::uint8_t>& row,
                                       std::vector<png_color>& plte) {
    png_init_io(png, file);
    const int w = image.width(), h = image.height();
    const bool indexed = PaletteOf(image, colors, indices);
    const int bits = !indexed              ? 8
                     : colors.size() <= 2  ? 1
                     : colors.size() <= 4  ? 2
                     : colors.size() <= 16 ? 4
                                           : 8;
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), bits,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        for (const QRgb c : colors)
            plte.push_back({png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
        png_set_PLTE(png, info, plte.data(), int(plte.size()));
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 6);
        png_set_compression_strategy(png, Z_RLE);
    } else {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
        png_set_compression_level(png, 3);
        png_set_compression_strategy(png, Z_FILTERED);
    }
    png_write_info(png, info);
    row.resize(indexed ? (std::size_t(w) * std::size_t(bits) + 7) / 8 : std::size_t(w) * 3);
    const int perByte = 8 / bits;
    for (int y = 0; y < h; ++y) {
        if (indexed) {
            const std::uint8_t* in = indices.data() + std::size_t(y) * std::size_t(w);
            if (bits == 8) {
                std::memcpy(row.data(), in, std::size_t(w));
            } else {
                std::fill(row.begin(), row.end(), 0);
                for (int x = 0; x < w; ++x)
                    row[std::size_t(x / perByte)] |=
                        std::uint8_t(in[x] << (8 - bits - (x % perByte) * bits));
            }
        } else {
            const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                row[std::size_t(x) * 3] = std::uint8_t(qRed(in[x]));
                row[std::size_t(x) * 3 + 1] = std::uint8_t(qGreen(in[x]));
                row[std::size_t(x) * 3 + 2] = std::uint8_t(qBlue(in[x]));
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
}

// libpng on one thread at our writer's settings, synced and renamed as our save is.
bool LibpngSave(const QImage& image, const QString& target) {
    const QString temp = target + ".tmp";
    FILE* file = std::fopen(QFile::encodeName(temp).constData(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<QRgb> colors;
    std::vector<std::uint8_t> indices, row;
    std::vector<png_color> plte;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    WriteWithLibpng(png, info, file, image, colors, indices, row, plte);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file) != 0) {
        std::fclose(file);
        return false;
    }
    const int fd = dup(fileno(file));
    std::fclose(file);
    return fd >= 0 && SyncAndRename(fd, temp, target);
}

const QImage& Picture8K() {
    static const QImage image = DrawingPicture({7680, 4320});
    return image;
}

std::pair<qint64, qint64> png8kSizes;
// Both files decode to the picture; what is wrong, or "".
std::string CheckPng8K(const QImage& image) {
    const QString ours = Folder().filePath("ours8k.png"),
                  theirs = Folder().filePath("libpng8k.png");
    SavePngToFile(ours, image);
    if (!LibpngSave(image, theirs)) return "libpng cannot save";
    // The toolkit's reader refuses pictures of this size unless told.
    QImageReader::setAllocationLimit(1024);
    if (QImage(ours).convertToFormat(QImage::Format_RGB32) != image)
        return "our PNG is not the picture";
    if (QImage(theirs).convertToFormat(QImage::Format_RGB32) != image)
        return "libpng's PNG is not the picture";
    png8kSizes = {QFileInfo(ours).size(), QFileInfo(theirs).size()};
    return "";
}

// The 4K picture of png_save again, against libpng on one thread with the same palette, filter
// and level: the honest peer beside the toolkit's defaults. Checked by png_save's check.
void PngSaveLibpng(benchmark::State& state) {
    const QImage& image = Picture4K();
    const QString ours = Folder().filePath("ours.png"), theirs = Folder().filePath("libpng4k.png");
    if (!LibpngSave(image, theirs) || QImage(theirs).convertToFormat(QImage::Format_RGB32) != image)
        return Fail(state, "png_save_vs_libpng", "libpng's PNG is not the picture");
    bool ok = true;
    RunPairs(
        state, "png_save_vs_libpng", [&] { SavePngToFile(ours, image); },
        [&] { ok = LibpngSave(image, theirs) && ok; });
    if (!ok) Fail(state, "png_save_vs_libpng", "libpng failed to save");
}

void PngSave8K(benchmark::State& state) {
    const QImage& image = Picture8K();
    const QString ours = Folder().filePath("ours8k.png"),
                  theirs = Folder().filePath("libpng8k.png");
    if (const std::string problem = CheckPng8K(image); !problem.empty())
        return Fail(state, "png_save_8k", problem);
    bool ok = true;
    RunPairs(
        state, "png_save_8k", [&] { SavePngToFile(ours, image); },
        [&] { ok = LibpngSave(image, theirs) && ok; });
    if (!ok) Fail(state, "png_save_8k", "libpng failed to save");
}
#endif

qint64 svgBytes = 0;
void SvgExport(benchmark::State& state) {
    static TDrawn d({1280, 800}, HeavySettings(), 1, 1001);
    const QString file = Folder().filePath("heavy.svg");
    const QByteArray bytes = EncodeSvg(d.Engine);
    svgBytes = bytes.size();
    RunPairs(
        state, "svg_export", [&] { SaveSvgToFile(file, d.Engine); },
        [&] { benchmark::DoNotOptimize(EncodeSvg(d.Engine).size()); });
}

void Export4x(benchmark::State& state) {
    // The fixed layout's canvas with the default settings.
    static TDrawn d({425, 425}, TDrawSettings(), 20, 500);
    const QString drawing = Folder().filePath("default.skrivel");
    SaveDrawingToFile(drawing, d.Engine.Document());
    const QString ours = Folder().filePath("export4x.png"),
                  theirs = Folder().filePath("redraw4x.png");
    // The baseline: the drawing already in an engine at four times the size, pens scaled, then
    // redrawn and saved.
    TDrawingDocument doc = d.Engine.Document();
    for (TStrokeRecord& stroke : doc.Strokes)
        stroke.PenWidth *= 4;
    auto canvas = std::make_shared<TCanvas>();
    canvas->SetSize(1700, 1700);
    TDrawingEngine big(canvas);
    big.OpenDocument(doc);
    ExportDrawing(drawing, ours, QSize(1700, 1700));
    if (QImage(ours).convertToFormat(QImage::Format_RGB32) != canvas->Image())
        return Fail(state, "export_4x", "the export is not the redraw");
    RunPairs(
        state, "export_4x", [&] { ExportDrawing(drawing, ours, QSize(1700, 1700)); },
        [&] {
            big.RedrawAll();
            SavePngToFile(theirs, canvas->Image());
        });
}

void ThumbnailPlain(benchmark::State& state) {
    static TDrawn d({425, 425}, TDrawSettings(), 20, 500);
    const QString drawing = Folder().filePath("plain.skrivel");
    SaveDrawingToFile(drawing, d.Engine.Document());
    const QString ours = Folder().filePath("thumb.png"), before = Folder().filePath("fitted.png");
    ExportDrawing(drawing, ours, {}, 256, true);
    ExportDrawing(drawing, before, {}, 256, false);
    if (QImage(ours) != QImage(before))
        return Fail(state, "thumbnail_plain", "the budget changed an ordinary thumbnail");
    RunPairs(
        state, "thumbnail_plain", [&] { ExportDrawing(drawing, ours, {}, 256, true); },
        [&] { ExportDrawing(drawing, before, {}, 256, false); });
}

// The real program's processor time (s) and peak memory (MB) for the hostile thumbnail; {-1, -1}
// when it failed.
std::pair<double, double> WorstThumbnail() {
    const QString drawing = Folder().filePath("hostile.skrivel");
    SaveDrawingToFile(drawing, HostileDrawing());
    const QByteArray program = QStringLiteral(SKRIVEL_PROGRAM).toLocal8Bit();
    const QByteArray in = QFile::encodeName(drawing);
    const QByteArray out = QFile::encodeName(Folder().filePath("hostile.png"));
    const QString report = Folder().filePath("hostile.time");
    const QByteArray reportName = QFile::encodeName(report);
    // Through time(1): a process forked from this one carries this one's resident size as its
    // peak, even after it execs, where time's child starts from time's own few pages.
    const pid_t child = fork();
    if (child == 0) {
        execl("/usr/bin/time", "time", "-f", "%U %S %M", "-o", reportName.constData(),
              program.constData(), "--thumbnail", "256", in.constData(), out.constData(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return {-1, -1};
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly)) return {-1, -1};
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    if (fields.size() != 3) return {-1, -1};
    return {fields[0].toDouble() + fields[1].toDouble(), fields[2].toDouble() / 1024};
}

// The default drawing of export_4x with a fill after every other stroke, at points of the
// canvas, each in its own colour.
TDrawingDocument FilledDefaultDrawing() {
    static TDrawn d({425, 425}, TDrawSettings(), 20, 500);
    TDrawingDocument doc = d.Engine.Document();
    doc.Picture = QImage();
    for (std::uint32_t i = 0; i < 10; ++i) {
        TFillRecord& fill = doc.Fills.emplace_back();
        fill.Click = {double(int(i * 37 % 400) - 200), double(int(i * 91 % 400) - 200)};
        fill.Color = TColor((0x13579Bu * (i + 1)) & 0xFFFFFF);
        fill.StrokesBefore = 2 * i + 1;
    }
    return doc;
}

// The filled drawing made by hand at four times its size: each stroke drawn segment by segment
// with its pen four times as wide, each fill made at its click four times as far out, in order.
QImage FilledByHandAt4x(const TDrawingDocument& doc) {
    auto canvas = std::make_shared<TCanvas>(1700, 1700);
    TDrawingEngine engine(canvas);
    engine.CanvasResized(1700, 1700);
    TDrawSettings s = doc.Settings;
    engine.SetSettings(s);
    engine.DeriveMirrorFan();
    const QPoint c = engine.Centre();
    const auto at = [&](const TOffset& o) {
        return QPoint(c.x() + int(4 * o.X), c.y() + int(4 * o.Y));
    };
    std::size_t f = 0;
    for (std::size_t i = 0; i <= doc.Strokes.size(); ++i) {
        for (; f < doc.Fills.size() && doc.Fills[f].StrokesBefore == i; ++f) {
            s.Pen.FillColor = doc.Fills[f].Color;
            engine.SetSettings(s);
            engine.FillAt(at(doc.Fills[f].Click).x(), at(doc.Fills[f].Click).y());
        }
        if (i == doc.Strokes.size()) break;
        const TStrokeRecord& stroke = doc.Strokes[i];
        s.Pen.Color = stroke.Color;
        s.Pen.Width = stroke.PenWidth * 4;
        engine.SetSettings(s);
        engine.BeginStroke(at(stroke.Points[0]).x(), at(stroke.Points[0]).y());
        for (std::size_t k = 1; k < stroke.Points.size(); ++k)
            engine.AddPoint(at(stroke.Points[k]).x(), at(stroke.Points[k]).y());
        engine.EndStroke();
    }
    return canvas->Image().copy();
}

// --export at 4 x of the drawing with its fills, checked against the drawing made by hand at
// that size; empty when they agree.
std::string CheckExport4xWithFills(const QString& drawing, const QString& out) {
    const TDrawingDocument doc = FilledDefaultDrawing();
    SaveDrawingToFile(drawing, doc);
    ExportDrawing(drawing, out, QSize(1700, 1700));
    const QImage exported = QImage(out).convertToFormat(QImage::Format_RGB32);
    if (exported != FilledByHandAt4x(doc)) return "the export is not the drawing made at 4 x";
    return {};
}

// export_4x's drawing with fills among its strokes, against export_4x's baseline (the redraw at
// 4 x and the PNG) with the same fills made on the finished picture.
void Export4xWithFills(benchmark::State& state) {
    const QString drawing = Folder().filePath("filled.skrivel");
    const QString ours = Folder().filePath("export4xfilled.png"),
                  theirs = Folder().filePath("redraw4xfilled.png");
    if (const std::string problem = CheckExport4xWithFills(drawing, ours); !problem.empty())
        return Fail(state, "export_4x_with_fills", problem);
    TDrawingDocument doc = FilledDefaultDrawing();
    const std::vector<TFillRecord> fills = doc.Fills;
    doc.Fills.clear();
    for (TStrokeRecord& stroke : doc.Strokes)
        stroke.PenWidth *= 4;
    auto canvas = std::make_shared<TCanvas>();
    canvas->SetSize(1700, 1700);
    TDrawingEngine big(canvas);
    big.OpenDocument(doc);
    RunPairs(
        state, "export_4x_with_fills", [&] { ExportDrawing(drawing, ours, QSize(1700, 1700)); },
        [&] {
            big.RedrawAll();
            for (const TFillRecord& fill : fills) {
                const int x = 850 + int(4 * fill.Click.X), y = 850 + int(4 * fill.Click.Y);
                canvas->SetBrushColor(fill.Color);
                canvas->FloodFill(x, y, canvas->Pixel(x, y));
            }
            SavePngToFile(theirs, canvas->Image());
        });
}

// The filled drawing in the window's engine at its own canvas.
TDrawn& FilledInWindow() {
    static TDrawn* d = [] {
        auto* drawn = new TDrawn({425, 425}, TDrawSettings(), 0, 0);
        drawn->Engine.OpenDocument(FilledDefaultDrawing());
        return drawn;
    }();
    return *d;
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

double printPeakMegabytes = 0;
void PrintPageBench(benchmark::State& state) {
    TDrawn& d = FilledInWindow();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(600);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    const QString ours = Folder().filePath("page.pdf"), theirs = Folder().filePath("stretched.pdf");
    RunPairs(
        state, "print_page",
        [&] {
            printer.setOutputFileName(ours);
            PrintDrawing(printer, d.Engine);
        },
        [&] {
            printer.setOutputFileName(theirs);
            PrintBitmap(printer, d.Canvas->Image());
        });
    printPeakMegabytes = PeakMegabytes();
}

// The same page against the toolkit's own floor for it: the finished picture at the printer's
// resolution, made beforehand, drawn in one piece, losslessly.
void PrintPageFloor(benchmark::State& state) {
    TDrawn& d = FilledInWindow();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(600);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    const int side = PrintSquareSide(printer.width(), printer.height());
    const QImage picture = RenderPrintPicture(d.Engine.Document(), side);
    const QString ours = Folder().filePath("page.pdf"), theirs = Folder().filePath("floor.pdf");
    RunPairs(
        state, "print_page_floor",
        [&] {
            printer.setOutputFileName(ours);
            PrintDrawing(printer, d.Engine);
        },
        [&] {
            printer.setOutputFileName(theirs);
            QPainter painter(&printer);
            painter.setRenderHint(QPainter::LosslessImageRendering);
            painter.drawImage(QPoint(0, 0), picture);
        });
}

// The page a job that is not a PDF file gets: rendered the same, drawn by the toolkit's painter.
void PrintPagePainter(benchmark::State& state) {
    TDrawn& d = FilledInWindow();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(600);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    const int side = PrintSquareSide(printer.width(), printer.height());
    const QString ours = Folder().filePath("painted.pdf"),
                  theirs = Folder().filePath("stretched.pdf");
    RunPairs(
        state, "print_page_painter",
        [&] {
            printer.setOutputFileName(ours);
            PrintPicture(printer, RenderPrintPicture(d.Engine.Document(), side), side,
                         TPrintPath::Painter);
        },
        [&] {
            printer.setOutputFileName(theirs);
            PrintBitmap(printer, d.Canvas->Image());
        });
}

qint64 svgFillBytes = 0, svgNoFillBytes = 0;
void SvgWithFills(benchmark::State& state) {
    TDrawn& d = FilledInWindow();
    static TDrawn* plain = [] {
        auto* drawn = new TDrawn({425, 425}, TDrawSettings(), 0, 0);
        TDrawingDocument doc = FilledDefaultDrawing();
        doc.Fills.clear();
        drawn->Engine.OpenDocument(doc);
        return drawn;
    }();
    svgFillBytes = EncodeSvg(d.Engine).size();
    svgNoFillBytes = EncodeSvg(plain->Engine).size();
    RunPairs(
        state, "svg_with_fills", [&] { benchmark::DoNotOptimize(EncodeSvg(d.Engine).size()); },
        [&] { benchmark::DoNotOptimize(EncodeSvg(plain->Engine).size()); });
}

} // namespace
} // namespace skrivel

int main(int argc, char** argv) {
    using namespace skrivel;
    // The program's own allocator settings, as its main makes them.
    SetAllocatorBounds();
    TakeSummaryFlag(argc, argv);
    UseOffscreenUnlessSet();
    QGuiApplication app(argc, argv);
    // The PNG files checked, nothing timed.
    if (HasFlag(argc, argv, "--checks_only")) {
        std::string problem = CheckPng4K(Picture4K());
        std::printf("png_save: %s; %lld bytes, the toolkit's %lld\n",
                    problem.empty() ? "decodes to the picture" : problem.c_str(),
                    static_cast<long long>(pngSizes.first),
                    static_cast<long long>(pngSizes.second));
#ifdef SKRIVEL_HAVE_LIBPNG
        const std::string problem8k = CheckPng8K(Picture8K());
        std::printf("png_save_8k: %s; %lld bytes, libpng's %lld\n",
                    problem8k.empty() ? "both decode to the picture" : problem8k.c_str(),
                    static_cast<long long>(png8kSizes.first),
                    static_cast<long long>(png8kSizes.second));
        if (problem.empty()) problem = problem8k;
        if (problem.empty() && double(png8kSizes.first) > 1.05 * double(png8kSizes.second))
            problem = "more than 1.05 x libpng's bytes";
#endif
        const std::string filled = CheckExport4xWithFills(Folder().filePath("filled.skrivel"),
                                                          Folder().filePath("export4xfilled.png"));
        std::printf("export_4x_with_fills: %s\n",
                    filled.empty() ? "the export is the drawing made at 4 x" : filled.c_str());
        if (problem.empty()) problem = filled;
        return problem.empty() ? 0 : 1;
    }
    RegisterPaired("DrawingFile/save-10M-vs-raw-write", kPairs, DrawingSave);
    RegisterPaired("DrawingFile/load-10M-vs-read", kPairs, DrawingLoad);
    RegisterPaired("DrawingFile/open-10M-vs-redraw", kPairs, DrawingOpen);
    RegisterPaired("Png/save-4K-vs-toolkit", kPairs, PngSave);
#ifdef SKRIVEL_HAVE_LIBPNG
    RegisterPaired("Png/save-8K-vs-libpng-one-thread", kPairs, PngSave8K);
    RegisterPaired("Png/save-4K-vs-libpng-one-thread", kPairs, PngSaveLibpng);
#endif
    RegisterPaired("Svg/heavy-1000-segments", kPairs, SvgExport);
    RegisterPaired("Export/4x-vs-redraw-and-png", kPairs, Export4x);
    RegisterPaired("Thumbnail/plain-vs-unbudgeted", kPairs, ThumbnailPlain);
    RegisterPaired("Export/4x-with-fills-vs-redraw-fills-and-png", kPairs, Export4xWithFills);
    RegisterPaired("Print/600dpi-A4-vs-stretched-canvas", kPairs, PrintPageBench);
    RegisterPaired("Print/600dpi-A4-vs-the-finished-picture", kPairs, PrintPageFloor);
    RegisterPaired("Print/600dpi-A4-painted-vs-stretched-canvas", kPairs, PrintPagePainter);
    RegisterPaired("Svg/with-fills-vs-strokes-alone", kPairs, SvgWithFills);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nSummary: medians of paired runs\n");
    PrintPairedLine("drawing_save_10M", "save vs raw write, synced alike");
    PrintPairedLine("drawing_load_10M", "load vs reading the bytes");
    PrintPairedLine("drawing_open_10M", "load and open vs the redraw");
    PrintPairedLine("png_save", "PNG vs QImage::save");
    PrintPairedLine("png_save_8k", "PNG 8K vs libpng, 1 thread");
    PrintPairedLine("png_save_vs_libpng", "PNG 4K vs libpng, 1 thread");
    PrintPairedLine("svg_export", "SVG file vs SVG in memory");
    PrintPairedLine("export_4x", "--export 4x vs redraw + PNG");
    PrintPairedLine("thumbnail_plain", "--thumbnail 256 vs the unbudgeted path");
    PrintPairedLine("export_4x_with_fills", "--export 4x, fills vs redraw + fills + PNG");
    AddPairedRow("drawing_save_10M", 1.5, failures);
    AddPairedRow("drawing_load_10M", 1.5, failures);
    AddPairedRow("drawing_open_10M", 1.5, failures);
    AddPairedRow("png_save", 0.5, failures);
    AddPairedRow("png_save_8k", 0.3, failures);
    // Reported beside png_save, for the record.
    if (const auto it = PairedResults().find("png_save_vs_libpng"); it != PairedResults().end())
        AddSummaryRow({"png_save_vs_libpng", it->second.MedianOurs() * 1e3,
                       it->second.MedianBaseline() * 1e3, it->second.MedianRatio(), "ms",
                       "reported: libpng, 1 thread", !failures.count("png_save_vs_libpng")});
    AddPairedRow("export_4x", 1.5, failures);
    AddPairedRow("thumbnail_plain", 1.2, failures);
    if (benchmark::GetBenchmarkFilter().empty() ||
        benchmark::GetBenchmarkFilter().find("Thumbnail") != std::string::npos) {
        const auto [cpu, megabytes] = WorstThumbnail();
        std::printf("  hostile thumbnail: %.2f s of processor, %.0f MB at most\n", cpu, megabytes);
        if (cpu < 0) std::printf("  FAILED: the hostile thumbnail was not made\n");
        AddBoundRow("thumbnail_worst", cpu < 0 ? 1e9 : cpu, 2, "s", 2);
        AddBoundRow("thumbnail_worst_memory", megabytes < 0 ? 1e9 : megabytes, 256, "MB", 256);
    }
    AddPairedRow("export_4x_with_fills", 1.5, failures);
    PrintPairedLine("print_page", "600 dpi A4 page rendered vs the stretched canvas");
    AddPairedRow("print_page", 2.0, failures);
    PrintPairedLine("print_page_floor", "600 dpi A4 page vs its finished picture drawn whole");
    if (const auto it = PairedResults().find("print_page_floor"); it != PairedResults().end())
        AddSummaryRow(
            {"print_page_floor", it->second.MedianBaseline() * 1e3, 0, 0, "ms", "reported", true});
    PrintPairedLine("print_page_painter",
                    "600 dpi A4 page painted in bands vs the stretched canvas");
    if (const auto it = PairedResults().find("print_page_painter"); it != PairedResults().end())
        AddSummaryRow({"print_page_painter", it->second.MedianOurs() * 1e3,
                       it->second.MedianBaseline() * 1e3, it->second.MedianRatio(), "ms",
                       "reported", true});
    if (PairedResults().count("print_page")) {
        std::printf("  print_page: peak memory of the process %.0f MB\n", printPeakMegabytes);
        AddSummaryRow({"print_page_peak_memory", printPeakMegabytes, 0, 0, "MB", "reported", true});
    }
    if (const auto it = PairedResults().find("svg_with_fills"); it != PairedResults().end()) {
        PrintPairedLine("svg_with_fills", "SVG with fills vs strokes alone");
        std::printf("  SVG bytes: %lld with fills, %lld without\n",
                    static_cast<long long>(svgFillBytes), static_cast<long long>(svgNoFillBytes));
        AddSummaryRow(
            {"svg_with_fills", it->second.MedianOurs() * 1e3, 0, 0, "ms", "reported", true});
        AddSummaryRow(
            {"svg_without_fills", it->second.MedianBaseline() * 1e3, 0, 0, "ms", "reported", true});
        AddSummaryRow({"svg_with_fills_bytes", double(svgFillBytes), 0, 0, "B", "reported", true});
        AddSummaryRow(
            {"svg_without_fills_bytes", double(svgNoFillBytes), 0, 0, "B", "reported", true});
    }
    if (PairedResults().count("png_save") && pngSizes.second > 0) {
        std::printf("  PNG bytes: ours %lld, toolkit %lld\n",
                    static_cast<long long>(pngSizes.first),
                    static_cast<long long>(pngSizes.second));
        AddRatioRow("png_save_bytes", double(pngSizes.first), double(pngSizes.second), "B", 1.1);
    }
    if (PairedResults().count("png_save_8k") && png8kSizes.second > 0) {
        std::printf("  PNG bytes at 8K: ours %lld, libpng %lld\n",
                    static_cast<long long>(png8kSizes.first),
                    static_cast<long long>(png8kSizes.second));
        AddRatioRow("png_save_8k_bytes", double(png8kSizes.first), double(png8kSizes.second), "B",
                    1.05);
    }
    if (const auto it = PairedResults().find("svg_export"); it != PairedResults().end()) {
        std::printf("  SVG: %lld bytes\n", static_cast<long long>(svgBytes));
        AddSummaryRow({"svg_export", it->second.MedianOurs() * 1e3, 0, 0, "ms", "reported", true});
        AddSummaryRow({"svg_export_bytes", double(svgBytes), 0, 0, "B", "reported", true});
    }
    if (benchmark::GetBenchmarkFilter().empty() || PairedResults().count("drawing_save_10M")) {
        // Bytes a point: mouse input, then after a resize, against two doubles a point.
        TDrawn& d = Big();
        const auto perPoint = [&] {
            return double(EncodeDrawing(d.Engine.Document()).size()) / 10e6;
        };
        const double whole = perPoint();
        d.Engine.CanvasResized(1000, 700);
        const double resized = perPoint();
        std::printf("  bytes a point: %.2f from the mouse, %.2f after a resize\n", whole, resized);
        AddBoundRow("drawing_bytes_per_point", whole, 16, "B", 8);
        AddBoundRow("drawing_bytes_per_point_resized", resized, 16, "B", 16);
    }
    benchmark::Shutdown();
    WriteSummaryRows();
    return 0;
}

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
// - png_save: our PNG writer (libspng, a palette where the colours allow) against the toolkit's
//   QImage::save as PNG at its default settings, both synced and renamed alike; and the sizes;
// - svg_export: the heaviest settings, 1,000 segments: time and bytes, for the record;
// - export_4x: --export of the default drawing at 4 x its canvas as PNG against the redraw at
//   that size plus the PNG save of it.
// - thumbnail_plain: --thumbnail 256 of an ordinary drawing (the default settings, 20 strokes)
//   with its budget, against the code path thumbnails took before there was one: the same
//   drawing exported fitted into 256 x 256 as PNG, its picture decoded, nothing estimated;
// - thumbnail_worst: the real program's --thumbnail 256 of the hostile 1 MB drawing (a 1 x 1
//   canvas, 100 rotations, 360 mirrors, pens of width 10), its processor time and peak memory
//   against the budget of 2 s and 256 MB.
// The files go to a folder beside the program, on the build folder's disk.

#include "app/CommandLine.h"
#include "bench/BenchSupport.h"
#include "bench/PairedTiming.h"
#include "bench/Summary.h"
#include "drawing/TDrawingEngine.h"
#include "output/DrawingFile.h"
#include "output/PngFile.h"
#include "output/SvgFile.h"
#include "testkit/core/Paths.h"
#include "testkit/core/Presets.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>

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

QImage Drawing4K() {
    TDrawn d({3840, 2160}, RosetteKaleidoscopeSettings(), 12, 3000);
    d.Engine.FillAt(0, 0);
    return d.Canvas->Image().copy();
}

std::pair<qint64, qint64> pngSizes;
void PngSave(benchmark::State& state) {
    static const QImage image = Drawing4K();
    const QString ours = Folder().filePath("ours.png"), theirs = Folder().filePath("theirs.png");
    SavePngToFile(ours, image);
    if (!ToolkitPng(image, theirs)) return Fail(state, "png_save", "the toolkit cannot save");
    if (QImage(ours).convertToFormat(QImage::Format_RGB32) != image)
        return Fail(state, "png_save", "our PNG is not the picture");
    pngSizes = {QFileInfo(ours).size(), QFileInfo(theirs).size()};
    RunPairs(
        state, "png_save", [&] { SavePngToFile(ours, image); }, [&] { ToolkitPng(image, theirs); });
}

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
    // The design canvas with the default settings.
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
    const pid_t child = fork();
    if (child == 0) {
        execl(program.constData(), program.constData(), "--thumbnail", "256", in.constData(),
              out.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return {-1, -1};
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), double(usage.ru_maxrss) / 1024};
}

} // namespace
} // namespace skrivel

int main(int argc, char** argv) {
    using namespace skrivel;
    TakeSummaryFlag(argc, argv);
    UseOffscreenUnlessSet();
    QGuiApplication app(argc, argv);
    RegisterPaired("DrawingFile/save-10M-vs-raw-write", kPairs, DrawingSave);
    RegisterPaired("DrawingFile/load-10M-vs-read", kPairs, DrawingLoad);
    RegisterPaired("DrawingFile/open-10M-vs-redraw", kPairs, DrawingOpen);
    RegisterPaired("Png/save-4K-vs-toolkit", kPairs, PngSave);
    RegisterPaired("Svg/heavy-1000-segments", kPairs, SvgExport);
    RegisterPaired("Export/4x-vs-redraw-and-png", kPairs, Export4x);
    RegisterPaired("Thumbnail/plain-vs-unbudgeted", kPairs, ThumbnailPlain);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nSummary: medians of paired runs\n");
    PrintPairedLine("drawing_save_10M", "save vs raw write, synced alike");
    PrintPairedLine("drawing_load_10M", "load vs reading the bytes");
    PrintPairedLine("drawing_open_10M", "load and open vs the redraw");
    PrintPairedLine("png_save", "PNG vs QImage::save");
    PrintPairedLine("svg_export", "SVG file vs SVG in memory");
    PrintPairedLine("export_4x", "--export 4x vs redraw + PNG");
    PrintPairedLine("thumbnail_plain", "--thumbnail 256 vs the unbudgeted path");
    AddPairedRow("drawing_save_10M", 1.5, failures);
    AddPairedRow("drawing_load_10M", 1.5, failures);
    AddPairedRow("drawing_open_10M", 1.5, failures);
    AddPairedRow("png_save", 0.5, failures);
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
    if (PairedResults().count("png_save") && pngSizes.second > 0) {
        std::printf("  PNG bytes: ours %lld, toolkit %lld\n",
                    static_cast<long long>(pngSizes.first),
                    static_cast<long long>(pngSizes.second));
        AddRatioRow("png_save_bytes", double(pngSizes.first), double(pngSizes.second), "B", 1.1);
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

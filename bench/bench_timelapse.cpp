// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The time-lapse video against its baselines: the whole video against the ffmpeg program
// encoding the same raw frames with the same settings, the replay alone against one full redraw
// of the drawing, and the last frame against the export at that size.
// --checks_only checks each at a small size and times nothing; --only=NAME runs one case;
// --pairs=N sets the pairs of the timed cases (1 by default: the video takes a minute).

#include "app/CommandLine.h"
#include "base/TWorkerPool.h"
#include "bench/BenchMain.h"
#include "bench/PairedTiming.h"
#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TReplay.h"
#include "output/DrawingFile.h"
#include "testkit/core/Paths.h"
#include "testkit/core/Presets.h"
#include "video/TVideoEncoder.h"
#include "video/Timelapse.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <webp/demux.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace skrivel {
namespace {

constexpr std::uint32_t kSeed = 20240601;
bool gChecksOnly = false;
int gFailed = 0;
int gPairs = 1;

void Fail(const std::string& what) {
    std::printf("  CHECK FAILED: %s\n", what.c_str());
    ++gFailed;
}

void Row(const std::string& name, double ours, double baseline, double ratio,
         const std::string& unit, const std::string& target, bool met) {
    AddSummaryRow({name, ours, baseline, ratio, unit, target, met});
    std::printf("  %-22s ours %12.4f %-6s baseline %12.4f  ratio %8.4f  target %-18s %s\n",
                name.c_str(), ours, unit.c_str(), baseline, ratio, target.c_str(),
                met ? "met" : "NOT MET");
    std::fflush(stdout);
}

// The redraw benchmark's drawing: 200 strokes of 200 points under the default fan and the
// rosette on a 1920 x 1080 canvas, 875,600 lines.
TDrawingDocument BenchDrawing() {
    auto canvas = std::make_shared<TCanvas>(1920, 1080);
    TDrawingEngine engine(canvas);
    engine.SetSettings(RosetteKaleidoscopeSettings());
    engine.CanvasResized(1920, 1080);
    engine.DeriveMirrorFan();
    for (std::uint32_t s = 0; s < 200; ++s) {
        const auto path = WanderingPath(200, QRect(0, 0, 1920, 1080), kSeed + 1 + s);
        engine.BeginStroke(path[0].x(), path[0].y());
        for (std::size_t i = 1; i < path.size(); ++i)
            engine.AddPoint(path[i].x(), path[i].y());
        engine.EndStroke();
    }
    return engine.Document();
}

// Feeds the replay's frames to the ffmpeg program as raw frames, which encodes them with the
// encoder's own settings; false when the program fails.
bool EncodeWithProgram(const TDrawingDocument& doc, const TVideoSettings& settings, int length,
                       const QString& out) {
    QProcess ffmpeg;
    QStringList arguments{"-v",
                          "error",
                          "-y",
                          "-f",
                          "rawvideo",
                          "-pix_fmt",
                          "bgra",
                          "-s",
                          QStringLiteral("%1x%2").arg(settings.Width).arg(settings.Height),
                          "-r",
                          QString::number(settings.FramesPerSecond),
                          "-i",
                          "-"};
    arguments << EncoderProgramOptions(settings) << out;
    ffmpeg.start("ffmpeg", arguments);
    if (!ffmpeg.waitForStarted()) return false;
    TReplayTiming timing;
    timing.LengthSeconds = length;
    timing.FramesPerSecond = settings.FramesPerSecond;
    TReplay replay(doc, QSize(settings.Width, settings.Height), timing);
    const qsizetype rowBytes = qsizetype(settings.Width) * 4;
    while (replay.NextFrame()) {
        const QImage& frame = replay.Image();
        for (int y = 0; y < frame.height(); ++y)
            ffmpeg.write(reinterpret_cast<const char*>(frame.constScanLine(y)), rowBytes);
        while (ffmpeg.bytesToWrite() > 0)
            if (!ffmpeg.waitForBytesWritten(-1)) return false;
    }
    ffmpeg.closeWriteChannel();
    ffmpeg.waitForFinished(-1);
    if (ffmpeg.exitCode() != 0)
        std::printf("  ffmpeg: %s\n", ffmpeg.readAllStandardError().constData());
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// The last frame a video decodes to, Format_RGB32; null when it cannot be read.
QImage LastFrame(const QString& file, QSize size) {
    if (file.endsWith(QLatin1String(".webp"))) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = f.readAll();
        WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                      std::size_t(bytes.size())};
        WebPAnimDecoderOptions options;
        WebPAnimDecoderOptionsInit(&options);
        options.color_mode = MODE_BGRA;
        WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
        if (!decoder) return {};
        QImage image(size, QImage::Format_RGB32);
        std::uint8_t* pixels = nullptr;
        int timestamp = 0;
        while (WebPAnimDecoderGetNext(decoder, &pixels, &timestamp))
            for (int y = 0; y < size.height(); ++y)
                std::memcpy(image.scanLine(y), pixels + std::size_t(y) * size.width() * 4,
                            std::size_t(size.width()) * 4);
        WebPAnimDecoderDelete(decoder);
        return image;
    }
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", file, "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
    ffmpeg.waitForFinished(-1);
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    const qsizetype frameBytes = qsizetype(size.width()) * size.height() * 4;
    if (raw.size() < frameBytes) return {};
    QImage image(size, QImage::Format_RGB32);
    std::memcpy(image.bits(), raw.constData() + (raw.size() / frameBytes - 1) * frameBytes,
                std::size_t(frameBytes));
    return image;
}

double Psnr(const QImage& a, const QImage& b) {
    double sum = 0;
    std::int64_t n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (const int d : {qRed(p[x]) - qRed(q[x]), qGreen(p[x]) - qGreen(q[x]),
                                qBlue(p[x]) - qBlue(q[x])}) {
                sum += double(d) * d;
                ++n;
            }
    }
    return sum == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

struct TCaseSize {
    QSize Size;
    int Length;
    int Fps;
};

// The replay alone, every frame, against one full redraw of the drawing at that size.
void FramesCase(const TDrawingDocument& doc, const TCaseSize& c) {
    std::printf("\ntimelapse_frames: %d frames at %dx%d against one full redraw\n",
                c.Length * c.Fps, c.Size.width(), c.Size.height());
    TReplayTiming timing;
    timing.LengthSeconds = c.Length;
    timing.FramesPerSecond = c.Fps;
    auto canvas = std::make_shared<TCanvas>(c.Size.width(), c.Size.height());
    TDrawingEngine engine(canvas);
    // The pens and pattern cells scaled with the picture, as the export and the replay scale them.
    TDrawingDocument scaled = doc;
    const long double s = std::min((long double)c.Size.width() / doc.Width,
                                   (long double)c.Size.height() / doc.Height);
    ScalePenWidths(scaled, s, std::numeric_limits<int>::max());
    ScalePatterns(scaled, double(s));
    engine.OpenDocument(scaled);
    // Every frame made and its picture asked for, as the encoder asks for each; a pixel of it
    // read so that nothing can be left owed. The last picture is kept only for the check, as
    // copying it is no part of the replay.
    const auto replayAll = [&](bool lookAtEach, bool keep) {
        TReplay replay(doc, c.Size, timing);
        volatile QRgb seen = 0;
        while (replay.NextFrame())
            if (lookAtEach) seen = replay.Image().pixel(0, 0);
        const QImage& last = replay.Image();
        seen = last.pixel(0, 0);
        (void)seen;
        return keep ? last.copy() : QImage();
    };
    if (replayAll(true, true) != canvas->Image())
        Fail("the replay's last frame is not the rebuild");
    if (replayAll(false, true) != canvas->Image())
        Fail("the replay's last frame, no frame looked at before, is not the rebuild");
    if (gChecksOnly) return;
    const TPairedTimes t = MeasurePairs(
        std::max(gPairs, 3), [&] { return SecondsOf([&] { replayAll(true, false); }); },
        [&] { return SecondsOf([&] { engine.RedrawAll(); }); });
    Row("timelapse_frames", t.MedianOurs() * 1e3, t.MedianBaseline() * 1e3, t.MedianRatio(), "ms",
        "ratio <= 1.5", t.MedianRatio() <= 1.5);
    // Frames made but only the last looked at: the replay may then draw them together.
    const TPairedTimes u = MeasurePairs(
        std::max(gPairs, 3), [&] { return SecondsOf([&] { replayAll(false, false); }); },
        [&] { return SecondsOf([&] { engine.RedrawAll(); }); });
    Row("timelapse_frames_unlooked", u.MedianOurs() * 1e3, u.MedianBaseline() * 1e3,
        u.MedianRatio(), "ms", "reported", true);
}

// The whole H.264 video against the ffmpeg program encoding the same frames.
void VideoCase(const TDrawingDocument& doc, const TCaseSize& c, const QString& folder) {
    std::printf("\ntimelapse_1080p: %d s at %dx%d, %d fps, H.264, against the ffmpeg program\n",
                c.Length, c.Size.width(), c.Size.height(), c.Fps);
    TTimelapseOptions options;
    options.Size = c.Size;
    options.LengthSeconds = c.Length;
    options.FramesPerSecond = c.Fps;
    const TVideoSettings settings{TVideoFormat::Mp4, c.Size.width(), c.Size.height(), c.Fps};
    const QString ours = folder + "/ours.mp4", theirs = folder + "/theirs.mp4";
    const auto oursRun = [&] { return SecondsOf([&] { WriteTimelapse(ours, doc, options); }); };
    bool programOk = true;
    const auto theirsRun = [&] {
        return SecondsOf([&] { programOk = EncodeWithProgram(doc, settings, c.Length, theirs); });
    };
    if (gChecksOnly) {
        oursRun();
        theirsRun();
        if (!programOk) Fail("the ffmpeg program could not encode the frames");
        const QImage a = LastFrame(ours, c.Size), b = LastFrame(theirs, c.Size);
        if (a.isNull() || b.isNull() || Psnr(a, b) < 40)
            Fail("the program's video and ours end on different frames");
        return;
    }
    const TPairedTimes t = MeasurePairs(gPairs, oursRun, theirsRun);
    if (!programOk) Fail("the ffmpeg program could not encode the frames");
    Row("timelapse_1080p", t.MedianOurs() * 1e3, t.MedianBaseline() * 1e3, t.MedianRatio(), "ms",
        "ratio <= 1.2", t.MedianRatio() <= 1.2);
    std::printf("  file size: ours %lld bytes, the program's %lld bytes\n",
                (long long)QFileInfo(ours).size(), (long long)QFileInfo(theirs).size());
}

// The last frame of the video against the export at that size: the same pixels for lossless
// WebP, the PSNR for H.264.
void LastFrameCase(const TDrawingDocument& doc, const TCaseSize& c, const QString& folder) {
    std::printf("\ntimelapse_last_frame: the last frame against --export at %dx%d\n",
                c.Size.width(), c.Size.height());
    const QString drawing = folder + "/d.skrivel";
    SaveDrawingToFile(drawing, doc);
    ExportDrawing(drawing, folder + "/e.png", c.Size);
    const QImage exported = QImage(folder + "/e.png").convertToFormat(QImage::Format_RGB32);
    TTimelapseOptions options;
    options.Size = c.Size;
    options.LengthSeconds = 3;
    options.FramesPerSecond = 1;
    for (const char* type : {"webp", "mp4", "webm"}) {
        const QString out = folder + "/last." + type;
        WriteTimelapse(out, doc, options);
        const QImage last = LastFrame(out, c.Size);
        if (last.isNull()) {
            Fail(std::string("the ") + type + " video cannot be read back");
            continue;
        }
        const double psnr = Psnr(last, exported);
        if (std::strcmp(type, "webp") == 0) {
            std::int64_t differing = 0;
            for (int y = 0; y < c.Size.height(); ++y)
                for (int x = 0; x < c.Size.width(); ++x)
                    differing += (last.pixel(x, y) & 0xFFFFFF) != (exported.pixel(x, y) & 0xFFFFFF);
            if (differing) Fail("the lossless WebP's last frame is not the export");
            if (!gChecksOnly)
                Row("timelapse_last_frame", double(differing), 0, 0, "px", "WebP identical (0 px)",
                    differing == 0);
        } else {
            if (psnr < 40) Fail(std::string("the ") + type + " last frame is below 40 dB");
            if (!gChecksOnly)
                AddFloorRow(std::string("timelapse_last_frame_") + type, psnr, 0, "dB", 40);
            std::printf("  %s: PSNR %.2f dB against the export\n", type, psnr);
        }
    }
}

// The three types against each other and each against the ffmpeg program with the same
// settings on the same frames: time and file size.
void FormatsCase(const TDrawingDocument& doc, const TCaseSize& c, const QString& folder) {
    std::printf("\ntimelapse_formats: %d s at %dx%d, %d fps, each type against the ffmpeg "
                "program\n",
                c.Length, c.Size.width(), c.Size.height(), c.Fps);
    TTimelapseOptions options;
    options.Size = c.Size;
    options.LengthSeconds = c.Length;
    options.FramesPerSecond = c.Fps;
    for (const auto& [type, format] :
         {std::pair{"mp4", TVideoFormat::Mp4}, std::pair{"webm", TVideoFormat::WebM},
          std::pair{"webp", TVideoFormat::WebP}}) {
        const QString ours = folder + "/f." + type, theirs = folder + "/p." + type;
        const TVideoSettings settings{format, c.Size.width(), c.Size.height(), c.Fps};
        bool programOk = true;
        const TPairedTimes t = MeasurePairs(
            gPairs, [&] { return SecondsOf([&] { WriteTimelapse(ours, doc, options); }); },
            [&] {
                return SecondsOf(
                    [&] { programOk = EncodeWithProgram(doc, settings, c.Length, theirs); });
            });
        if (!programOk) Fail(std::string("the ffmpeg program could not encode ") + type);
        if (gChecksOnly) continue;
        AddRatioRow(std::string("timelapse_formats_") + type, t.MedianOurs() * 1e3,
                    t.MedianBaseline() * 1e3, "ms", 1.2);
        std::printf("  %-5s ours %8.1f ms %9lld bytes   the program %8.1f ms %9lld bytes\n", type,
                    t.MedianOurs() * 1e3, (long long)QFileInfo(ours).size(),
                    t.MedianBaseline() * 1e3, (long long)QFileInfo(theirs).size());
    }
}

void RunCases(int argc, char** argv) {
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
        if (std::strncmp(argv[i], "--pairs=", 8) == 0) gPairs = std::max(1, std::atoi(argv[i] + 8));
        if (std::strcmp(argv[i], "--checks_only") == 0) gChecksOnly = true;
    }
    const auto want = [&](const char* name) { return only.empty() || only == name; };
    std::printf("bench_timelapse: %d cores\n", TWorkerPool::Shared().Concurrency());
    QTemporaryDir temp;
    const TDrawingDocument doc = BenchDrawing();
    // Checks at a small size, quickly; the timed cases at 1080p, a minute at 30 frames a second.
    const TCaseSize small{QSize(320, 180), 3, 10};
    const TCaseSize full{QSize(1920, 1080), 60, 30};
    const TCaseSize& size = gChecksOnly ? small : full;
    if (want("timelapse_frames")) FramesCase(doc, size);
    if (want("timelapse_1080p")) VideoCase(doc, size, temp.path());
    if (want("timelapse_last_frame")) LastFrameCase(doc, size, temp.path());
    if (want("timelapse_formats"))
        FormatsCase(doc, gChecksOnly ? small : TCaseSize{QSize(640, 360), 20, 30}, temp.path());
    if (gChecksOnly) {
        std::printf("%d checks failed\n", gFailed);
        std::exit(gFailed ? 1 : 0);
    }
}

} // namespace
} // namespace skrivel

int main(int argc, char** argv) {
    return skrivel::BenchMain(argc, argv,
                              {.Register = {}, .Run = skrivel::RunCases, .Summarise = {}});
}

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TPatternGroup.h"
#include "drawing/TReplay.h"
#include "drawing/TStrokeTimes.h"
#include "output/DrawingFile.h"
#include "testkit/core/Paths.h"
#include "testkit/core/Presets.h"
#include "testkit/window/TModalWatch.h"
#include "testkit/window/TWindowFixture.h"
#include "video/Timelapse.h"
#include "widgets/TSaveDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <webp/demux.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace skrivel {
namespace {

struct TRun {
    int Code = -1;
    QByteArray Out;
    QString Err;
};

TRun RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

TRun Program(const QStringList& arguments) {
    return RunTool(QStringLiteral(SKRIVEL_PROGRAM), arguments);
}

// A 300 x 200 engine under the rosette kaleidoscope, to draw a test drawing on.
struct TTestDrawing {
    std::shared_ptr<TCanvas> canvas = std::make_shared<TCanvas>(300, 200);
    TDrawingEngine engine{canvas};
    TDrawSettings settings = RosetteKaleidoscopeSettings();

    TTestDrawing() { engine.CanvasResized(300, 200); }
    void Stroke(const std::vector<QPoint>& path) {
        engine.BeginStroke(path[0].x(), path[0].y());
        for (std::size_t i = 1; i < path.size(); ++i)
            engine.AddPoint(path[i].x(), path[i].y());
        engine.EndStroke();
    }
};

// A drawing of two strokes under different symmetries, kept as drawn, with a fill between
// them and the mirror lines shown: every piece the replay must put in its place.
TDrawingDocument MakeDrawing() {
    TTestDrawing d;
    TDrawingEngine& engine = d.engine;
    TDrawSettings& settings = d.settings;
    settings.Keep.AsDrawn = true;
    settings.Guides.ShowMirrors = true;
    engine.SetSettings(settings);
    engine.DeriveMirrorFan();
    const auto stroke = [&](const std::vector<QPoint>& path) { d.Stroke(path); };
    stroke(WanderingPath(120, QRect(100, 50, 100, 100), 3));
    engine.FillAt(2, 2);
    settings.Rotation = {45, 8, true};
    settings.Kaleidoscope.Active = false;
    settings.Pen = {clRed, 2, clYellow};
    engine.SetSettings(settings);
    stroke(WanderingPath(80, QRect(120, 60, 60, 80), 5));
    return engine.Document();
}

// The frames a video decodes to, Format_RGB32.
std::vector<QImage> DecodeFrames(const QString& file, QSize size, int frameMs) {
    std::vector<QImage> frames;
    if (file.endsWith(QLatin1String(".webp"))) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return frames;
        const QByteArray bytes = f.readAll();
        WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                      std::size_t(bytes.size())};
        WebPAnimDecoderOptions options;
        WebPAnimDecoderOptionsInit(&options);
        options.color_mode = MODE_BGRA;
        WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
        if (!decoder) return frames;
        std::uint8_t* pixels = nullptr;
        int timestamp = 0;
        // A frame the same as the one before is merged into it; it counts for as many frames
        // as it lasts.
        while (WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) {
            QImage image(size, QImage::Format_RGB32);
            for (int y = 0; y < size.height(); ++y)
                std::memcpy(image.scanLine(y), pixels + std::size_t(y) * size.width() * 4,
                            std::size_t(size.width()) * 4);
            while (std::int64_t(frames.size()) * frameMs < timestamp)
                frames.push_back(image);
        }
        WebPAnimDecoderDelete(decoder);
        return frames;
    }
    const TRun run = RunTool(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-f", "rawvideo",
                                                        "-pix_fmt", "bgra", "-"});
    const qsizetype frameBytes = qsizetype(size.width()) * size.height() * 4;
    for (qsizetype at = 0; at + frameBytes <= run.Out.size(); at += frameBytes) {
        QImage image(size, QImage::Format_RGB32);
        std::memcpy(image.bits(), run.Out.constData() + at, std::size_t(frameBytes));
        frames.push_back(image);
    }
    return frames;
}

// Milliseconds an animated WebP shows for, frame by frame.
int WebPLengthMs(const QString& file, int* frames) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = f.readAll();
    WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                  std::size_t(bytes.size())};
    WebPDemuxer* demux = WebPDemux(&data);
    if (!demux) return -1;
    *frames = int(WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT));
    int ms = 0;
    WebPIterator it;
    if (WebPDemuxGetFrame(demux, 1, &it)) {
        do
            ms += it.duration;
        while (WebPDemuxNextFrame(&it));
        WebPDemuxReleaseIterator(&it);
    }
    WebPDemuxDelete(demux);
    return ms;
}

double Psnr(const QImage& a, const QImage& b) {
    double sum = 0;
    std::int64_t n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                sum += double(d) * d;
                ++n;
            }
        }
    if (sum == 0) return INFINITY;
    return 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

class Timelapse : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        folder = temp.path();
        drawing = folder + "/d.skrivel";
        SaveDrawingToFile(drawing, MakeDrawing());
    }
    // What --export writes at the size.
    QImage Exported(QSize size) {
        const QString png = folder + "/export.png";
        ExportDrawing(drawing, png, size);
        return QImage(png).convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir temp;
    QString folder;
    QString drawing;
};

struct TFormatCase {
    const char* Extension;
    // The least the finished frame may differ from the export by; infinite: identical.
    double LeastPsnr;
};

class TimelapseFormat : public Timelapse, public ::testing::WithParamInterface<TFormatCase> {};

// Each type reads back with the length and frame rate asked for, holds the finished drawing
// at its end as the export shows it, and gives the same frames when made again.
TEST_P(TimelapseFormat, ReadsBackWithItsLengthAndRateAndEndsOnTheExport) {
    const QString out = folder + "/v." + GetParam().Extension;
    const QSize size(160, 120);
    const TRun run =
        Program({"--timelapse", out, "--size", "160x120", "--length", "3", "--fps", "10", drawing});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Err, "") << "no progress line when no one watches";
    if (QString(GetParam().Extension) == "webp") {
        int frames = 0;
        EXPECT_NEAR(WebPLengthMs(out, &frames), 3000, 100);
        EXPECT_GT(frames, 5);
    } else {
        const TRun probe = RunTool("ffprobe", {"-v", "error", "-select_streams", "v:0",
                                               "-count_frames", "-show_entries",
                                               "stream=r_frame_rate,nb_read_frames:format=duration",
                                               "-of", "default=nw=1", out});
        ASSERT_EQ(probe.Code, 0) << probe.Err.toStdString();
        const QString text = QString::fromUtf8(probe.Out);
        EXPECT_TRUE(text.contains("r_frame_rate=10/1")) << text.toStdString();
        EXPECT_TRUE(text.contains("nb_read_frames=30")) << text.toStdString();
        const qsizetype at = text.indexOf("duration=");
        ASSERT_GE(at, 0) << text.toStdString();
        EXPECT_NEAR(text.mid(at + 9).section('\n', 0, 0).toDouble(), 3.0, 0.1);
    }
    const std::vector<QImage> frames = DecodeFrames(out, size, 100);
    ASSERT_NEAR(int(frames.size()), 30, 1);
    const QImage want = Exported(size);
    const double psnr = Psnr(frames.back(), want);
    if (std::isinf(GetParam().LeastPsnr))
        EXPECT_EQ(frames.back(), want) << "lossless: the very picture";
    else
        EXPECT_GE(psnr, GetParam().LeastPsnr);
    // The first frames show a drawing under way, not yet the whole.
    EXPECT_LT(Psnr(frames.front(), want), psnr);

    const QString again = folder + "/again." + GetParam().Extension;
    ASSERT_EQ(Program({"--timelapse", again, "--size", "160x120", "--length", "3", "--fps", "10",
                       drawing})
                  .Code,
              0);
    const std::vector<QImage> second = DecodeFrames(again, size, 100);
    EXPECT_TRUE(second == frames) << "two runs, the same frames";
}

INSTANTIATE_TEST_SUITE_P(Types, TimelapseFormat,
                         ::testing::Values(TFormatCase{"mp4", 40}, TFormatCase{"webm", 40},
                                           TFormatCase{"webp", INFINITY}),
                         [](const auto& info) { return std::string(info.param.Extension); });

// The pieces of a drawing in the order a rebuild draws them, cut after `pieces`: what the
// canvas shows once the replay has drawn that many.
TDrawingDocument FirstPieces(const TDrawingDocument& doc, std::int64_t pieces) {
    TDrawingDocument cut = doc;
    cut.Picture = QImage();
    cut.Fills.clear();
    std::size_t fill = 0;
    for (std::size_t s = 0; s <= doc.Strokes.size(); ++s) {
        for (; fill < doc.Fills.size() && doc.Fills[fill].StrokesBefore <= s && pieces > 0;
             ++fill, --pieces)
            cut.Fills.push_back(doc.Fills[fill]);
        if (s == doc.Strokes.size()) break;
        TPointList& points = cut.Strokes[s].Points;
        const std::int64_t segments = std::max<std::int64_t>(std::int64_t(points.size()) - 1, 0);
        const std::int64_t kept = std::min(segments, pieces);
        pieces -= kept;
        points.resize(kept > 0 ? std::size_t(kept + 1) : std::min<std::size_t>(points.size(), 1));
    }
    return cut;
}

QImage Rebuilt(const TDrawingDocument& doc) {
    auto canvas = std::make_shared<TCanvas>();
    canvas->SetSize(doc.Width, doc.Height);
    TDrawingEngine engine(canvas);
    engine.OpenDocument(doc);
    return canvas->Image().copy();
}

// A drawing without times (as an older file) replays at an even pace, point by point, each
// frame adding to the one before exactly the pieces made next; the held frames show the
// finished drawing.
TEST(Replay, WithoutTimesGoesEvenlyPieceByPieceAndEachFrameIsTheDrawingSoFar) {
    TDrawingDocument doc = MakeDrawing();
    doc.Picture = QImage();
    // As an older file has it.
    for (TStrokeRecord& stroke : doc.Strokes)
        stroke.Times.clear();
    for (TFillRecord& fill : doc.Fills)
        fill.Ms = 0;
    ASSERT_FALSE(HasDrawingTimes(doc));
    TReplayTiming timing;
    timing.LengthSeconds = 5;
    timing.FramesPerSecond = 6;
    TReplay replay(doc, QSize(doc.Width, doc.Height), timing);
    ASSERT_EQ(replay.FrameCount(), 30);
    ASSERT_EQ(replay.DrawingFrames(), 18);
    const std::int64_t pieces = replay.PieceCount();
    ASSERT_EQ(pieces, 119 + 1 + 79);
    std::int64_t before = 0;
    std::vector<std::int64_t> steps;
    QImage last;
    while (replay.NextFrame()) {
        const int frame = replay.FramesDone() - 1;
        steps.push_back(replay.PiecesDrawn() - before);
        before = replay.PiecesDrawn();
        if (frame % 5 == 0 || frame == replay.DrawingFrames() - 1) {
            EXPECT_EQ(replay.Image(), Rebuilt(FirstPieces(doc, replay.PiecesDrawn())))
                << "frame " << frame;
        }
        last = replay.Image().copy();
    }
    EXPECT_EQ(before, pieces);
    for (int f = 0; f < 18; ++f)
        EXPECT_NEAR(double(steps[std::size_t(f)]), double(pieces) / 18, 1.5) << "frame " << f;
    for (int f = 18; f < 30; ++f)
        EXPECT_EQ(steps[std::size_t(f)], 0) << "held frame " << f;
    EXPECT_EQ(last, Rebuilt(doc));
}

// Drawings whose pieces each take the symmetry a rebuild gives them: a symmetry centre moved
// between the strokes, a pattern, fills mirrored to the pattern's images; kept as drawn (each
// piece its own) and not (all under the settings last chosen).
struct TLikeExportCase {
    const char* Name;
    bool MoveCentre;
    bool Pattern;
    bool MirrorFills;
    bool AsDrawn;
};

TDrawingDocument MakeSymmetryDrawing(const TLikeExportCase& c) {
    TTestDrawing d;
    TDrawingEngine& engine = d.engine;
    TDrawSettings& settings = d.settings;
    settings.Keep.AsDrawn = c.AsDrawn;
    settings.Keep.MirrorFills = c.MirrorFills;
    settings.Guides.ShowMirrors = true;
    if (c.Pattern) settings.Pattern = {true, std::uint8_t(TPatternGroupId::Pmm), 90, 70, 50};
    engine.SetSettings(settings);
    engine.DeriveMirrorFan();
    if (c.MoveCentre) engine.SetSymmetryCentre(QPoint(110, 80));
    const auto stroke = [&](const std::vector<QPoint>& path) { d.Stroke(path); };
    stroke(WanderingPath(60, QRect(90, 50, 80, 80), 3));
    // Closed shapes for the fills to stay inside.
    stroke({{130, 90}, {150, 90}, {150, 110}, {130, 110}, {130, 90}});
    engine.FillAt(140, 100);
    settings.Rotation = {30, 6, true};
    settings.Pen = {clRed, 3, clYellow};
    if (c.Pattern) settings.Pattern = {true, std::uint8_t(TPatternGroupId::P4m), 90, 60, 60};
    engine.SetSettings(settings);
    if (c.MoveCentre) engine.SetSymmetryCentre(QPoint(180, 120));
    stroke(WanderingPath(50, QRect(150, 90, 60, 60), 5));
    engine.FillAt(3, 3);
    return engine.Document();
}

class ReplayLikeExport : public Timelapse, public ::testing::WithParamInterface<TLikeExportCase> {};

// The finished frame is what --export writes of the drawing at that size, pixel for pixel.
TEST_P(ReplayLikeExport, EndsOnTheExport) {
    const TDrawingDocument doc = MakeSymmetryDrawing(GetParam());
    SaveDrawingToFile(drawing, doc);
    TReplayTiming timing;
    timing.LengthSeconds = 3;
    timing.FramesPerSecond = 4;
    for (const QSize size : {QSize(240, 160), QSize(450, 300)}) {
        TReplay replay(LoadDrawingFromFile(drawing), size, timing);
        while (replay.NextFrame()) {
        }
        EXPECT_EQ(replay.Image(), Exported(size)) << size.width() << "x" << size.height();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, ReplayLikeExport,
    ::testing::Values(TLikeExportCase{"MovedCentreAsDrawn", true, false, false, true},
                      TLikeExportCase{"MovedCentre", true, false, false, false},
                      TLikeExportCase{"PatternAsDrawn", false, true, false, true},
                      TLikeExportCase{"Pattern", false, true, false, false},
                      TLikeExportCase{"MirroredFillsUnderAPatternAsDrawn", true, true, true, true},
                      TLikeExportCase{"MirroredFillsUnderAPattern", true, true, true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Frames heavy enough to be drawn across the pool come out as drawn on one thread.
TEST(Replay, FramesDrawnAcrossThePoolAreThoseOfOneThread) {
    TDrawingDocument doc = MakeSymmetryDrawing({"", true, true, true, true});
    doc.Picture = QImage();
    // Many crossing strokes of two colours under a pattern: frames of thousands of lines, where
    // the order they are drawn in shows.
    const std::vector<TStrokeRecord> first = doc.Strokes;
    for (int copy = 0; copy < 24; ++copy) {
        TStrokeRecord stroke = first[std::size_t(copy) % first.size()];
        stroke.Color = copy % 2 ? clBlue : clRed;
        stroke.PenWidth = 1 + copy % 3;
        doc.Strokes.push_back(stroke);
    }
    for (TStrokeRecord& stroke : doc.Strokes)
        stroke.Times.clear();
    for (TFillRecord& fill : doc.Fills)
        fill.Ms = 0;
    TReplayTiming timing;
    timing.LengthSeconds = 3;
    timing.FramesPerSecond = 3;
    TReplay one(doc, QSize(450, 300), timing), many(doc, QSize(450, 300), timing);
    one.SetThreads(1);
    while (one.NextFrame()) {
        ASSERT_TRUE(many.NextFrame());
        EXPECT_EQ(many.Image(), one.Image()) << "frame " << one.FramesDone() - 1;
    }
}

// Strokes of three colours and widths crossing each other under the kaleidoscope, with a fill
// inside a closed shape just drawn and another between the crossing strokes: kept without times,
// so that each frame draws about as many pieces and the fills fall inside frames.
TDrawingDocument CrossingDrawing() {
    TTestDrawing d;
    TDrawingEngine& engine = d.engine;
    TDrawSettings& settings = d.settings;
    settings.Keep.AsDrawn = true;
    engine.SetSettings(settings);
    engine.DeriveMirrorFan();
    const auto stroke = [&](const std::vector<QPoint>& path) { d.Stroke(path); };
    stroke({{130, 90}, {170, 90}, {170, 120}, {130, 120}, {130, 90}});
    engine.FillAt(150, 105);
    const TColor colors[] = {clRed, clBlue, clBlack};
    for (std::uint32_t s = 0; s < 24; ++s) {
        settings.Pen = {colors[s % 3], int(1 + s % 4), s < 12 ? clYellow : clGray};
        engine.SetSettings(settings);
        stroke(WanderingPath(80, QRect(20, 10, 260, 180), 40 + s));
        if (s == 11) engine.FillAt(150, 100);
    }
    TDrawingDocument doc = engine.Document();
    doc.Picture = QImage();
    for (TStrokeRecord& record : doc.Strokes)
        record.Times.clear();
    for (TFillRecord& fill : doc.Fills)
        fill.Ms = 0;
    return doc;
}

// Frames looked at one by one (each frame's lines then drawn by bands over the replay's own
// threads), now and then or only at the end (their lines then drawn many frames at once, by
// bands across the pool, around the fills), their lines worked out many frames ahead or a part
// of a frame at a time, are those of one thread drawing every frame in turn, and each the
// rebuild of the pieces drawn so far.
struct TLookCase {
    const char* Name;
    int Every; // frames between the ones looked at
    int Threads;
    // Lines worked out ahead: few enough to end batches inside frames.
    std::int64_t BatchLines = std::int64_t(1) << 20;
    // Lines from which a frame looked at is drawn by bands over the replay's own threads: 1 for
    // every frame, 0 for the default.
    std::int64_t CrewLines = 0;
};

class ReplayLookedAt : public ::testing::TestWithParam<TLookCase> {};

TEST_P(ReplayLookedAt, FramesAreThoseOfOneThreadAndTheRebuildSoFar) {
    const TDrawingDocument doc = CrossingDrawing();
    TReplayTiming timing;
    timing.LengthSeconds = 4;
    timing.FramesPerSecond = 4;
    TReplay one(doc, QSize(doc.Width, doc.Height), timing),
        many(doc, QSize(doc.Width, doc.Height), timing);
    one.SetThreads(1);
    many.SetThreads(GetParam().Threads);
    many.SetBatchLines(GetParam().BatchLines);
    if (GetParam().CrewLines > 0) many.SetCrewLines(GetParam().CrewLines);
    ASSERT_EQ(many.DrawingFrames(), 8);
    while (one.NextFrame()) {
        ASSERT_TRUE(many.NextFrame());
        const int frame = one.FramesDone() - 1;
        const QImage& expected = one.Image();
        if ((frame + 1) % GetParam().Every != 0 && frame + 1 != many.FrameCount()) continue;
        ASSERT_EQ(many.PiecesDrawn(), one.PiecesDrawn());
        EXPECT_EQ(many.Image(), expected) << "frame " << frame;
        if (frame < many.DrawingFrames()) {
            EXPECT_EQ(many.Image(), Rebuilt(FirstPieces(doc, many.PiecesDrawn())))
                << "frame " << frame;
        }
    }
    EXPECT_FALSE(many.NextFrame());
    EXPECT_EQ(many.Image(), Rebuilt(doc));
}

INSTANTIATE_TEST_SUITE_P(
    Looks, ReplayLookedAt,
    ::testing::Values(TLookCase{"EveryFrame", 1, 0}, TLookCase{"EveryFourth", 4, 0},
                      TLookCase{"OnlyTheLast", 1000, 0}, TLookCase{"EveryFourthOnThree", 4, 3},
                      TLookCase{"OnlyTheLastOnThree", 1000, 3},
                      TLookCase{"EveryFrameInSmallBatches", 1, 3, 3000},
                      TLookCase{"EveryFourthInSmallBatches", 4, 0, 3000},
                      TLookCase{"EveryFrameOnTheCrew", 1, 0, 1 << 20, 1},
                      TLookCase{"EveryFrameOnACrewOfThree", 1, 3, 1 << 20, 1},
                      TLookCase{"EveryOtherOnTheCrewInSmallBatches", 2, 0, 3000, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// Bad input is refused with a message that says the ranges, the program's code as an export's,
// and no file written; the drawing stays as it was.
struct TBadCase {
    const char* Name;
    QStringList Arguments; // %o the output, %d the drawing, %e a drawing with no strokes
    int Code;
    const char* Message;
};

class TimelapseBadInput : public Timelapse, public ::testing::WithParamInterface<TBadCase> {};

TEST_P(TimelapseBadInput, IsRefusedWithAMessageAndNoFile) {
    const QString empty = folder + "/empty.skrivel";
    TDrawingDocument none = MakeDrawing();
    none.Strokes.clear();
    none.Fills.clear();
    SaveDrawingToFile(empty, none);
    QFile in(drawing);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray original = in.readAll();
    in.close();
    const QString out = folder + "/out.mp4";
    QStringList arguments;
    for (QString a : GetParam().Arguments)
        arguments << a.replace("%o", out)
                         .replace("%d", drawing)
                         .replace("%e", empty)
                         .replace("%f", folder);
    const TRun run = Program(arguments);
    EXPECT_EQ(run.Code, GetParam().Code) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(GetParam().Message)) << run.Err.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"d.skrivel", "empty.skrivel"}));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), original);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimelapseBadInput,
    ::testing::Values(
        TBadCase{"TooSmall", {"--timelapse", "%o", "--size", "8x8", "%d"}, 1, "16 to 4096"},
        TBadCase{"TooLarge", {"--timelapse", "%o", "--size", "5000x200", "%d"}, 1, "16 to 4096"},
        TBadCase{"OddForH264", {"--timelapse", "%o", "--size", "161x120", "%d"}, 1, "even"},
        TBadCase{"TooShort", {"--timelapse", "%o", "--length", "2", "%d"}, 1, "3 to 3600"},
        TBadCase{"TooLong", {"--timelapse", "%o", "--length", "3601", "%d"}, 1, "3 to 3600"},
        TBadCase{"NoFrames", {"--timelapse", "%o", "--fps", "0", "%d"}, 1, "1 to 60"},
        TBadCase{"TooManyFrames", {"--timelapse", "%o", "--fps", "61", "%d"}, 1, "1 to 60"},
        TBadCase{"NotANumber", {"--timelapse", "%o", "--length", "ten", "%d"}, 2, "whole number"},
        TBadCase{"LengthWithoutVideo",
                 {"--export", "%f/x.png", "--length", "5", "%d"},
                 2,
                 "go with --timelapse"},
        TBadCase{"NoStrokes", {"--timelapse", "%o", "%e"}, 1, "no strokes"},
        TBadCase{"NoVideoType", {"--timelapse", "%f/v.gif", "%d"}, 1, ".mp4, .webm or .webp"},
        TBadCase{"MissingFolder", {"--timelapse", "%f/no/v.mp4", "%d"}, 1, "Cannot create file"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A disk that fills part-way through (a limit on file sizes), and a cancel, leave the file as
// it was before.
TEST_F(Timelapse, AFullDiskOrACancelLeavesTheOldFile) {
    const QString out = folder + "/v.mp4";
    const auto writeOld = [&] {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("the video before");
    };
    const auto old = [&] {
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    writeOld();
    const TRun full =
        RunTool("/bin/sh", {"-c", "ulimit -f 8 && exec \"$0\" \"$@\"", SKRIVEL_PROGRAM,
                            "--timelapse", out, "--size", "640x480", "--length", "3", drawing});
    EXPECT_EQ(full.Code, 1);
    EXPECT_EQ(full.Err, "skrivel2: Stream write error: File too large\n");
    EXPECT_EQ(old(), "the video before");

    TTimelapseOptions options;
    options.Size = QSize(160, 120);
    options.LengthSeconds = 3;
    int heard = 0;
    EXPECT_THROW(WriteTimelapse(out, LoadDrawingFromFile(drawing), options,
                                [&](int done, int total) {
                                    EXPECT_EQ(total, 90);
                                    heard = done;
                                    return done < 20;
                                }),
                 ETimelapseCancelled);
    EXPECT_EQ(heard, 20);
    EXPECT_EQ(old(), "the video before");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"d.skrivel", "v.mp4"}));
}

// In the window: a drawing made, saved through the Save dialog's time-lapse type with a name
// typed without extension, the progress shown while it is made; cancelled, no file is left.
class TimelapseInWindow : public ::testing::TestWithParam<bool> {};

TEST_P(TimelapseInWindow, IsSavedThroughTheSaveDialogWithProgressOrCancelled) {
    const bool cancel = GetParam();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    TWindowFixture form;
    ASSERT_TRUE(form.Show());
    form.SizeForCanvas(QSize(200, 150));
    TWindowFixture::Settle();
    const std::vector<QPoint> path = WanderingPath(60, QRect(20, 20, 160, 110), 9);
    form.Drag(path);
    const QImage shown = form.Picture();
    TModalWatch watch;
    watch.Next([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        const QStringList types = dialog->nameFilters();
        ASSERT_EQ(types.size(), 5);
        EXPECT_TRUE(types[0].startsWith("bmp")) << "the original type stays first";
        // Chosen in the types list as the user does.
        auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(4);
        emit combo->activated(4);
        emit combo->textActivated(combo->itemText(4));
        dialog->setDirectory(temp.path());
        QLineEdit* box = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(box, nullptr);
        box->clear();
        QTest::keyClicks(box, "made");
        dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->click();
        if (dialog->isVisible()) dialog->reject();
    });
    bool seen = false;
    watch.Next([&](QWidget* modal) {
        auto* dialog = qobject_cast<QProgressDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "a progress dialog opens";
        seen = true;
        if (!cancel) return;
        auto* button = dialog->findChild<QPushButton*>();
        ASSERT_NE(button, nullptr);
        button->click();
    });
    form->SaveBtn->click();
    TWindowFixture::Settle();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(watch.Texts.isEmpty()) << watch.Texts.join(" | ").toStdString();
    EXPECT_EQ(form.Picture(), shown) << "the drawing stays as it was";
    const QString video = temp.path() + "/made.mp4";
    if (cancel) {
        EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        return;
    }
    const TRun probe = RunTool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                           "default=nw=1:nk=1", video});
    ASSERT_EQ(probe.Code, 0) << probe.Err.toStdString();
    EXPECT_NEAR(probe.Out.trimmed().toDouble(), 30.0, 0.05) << "the length the window gives";
    // The canvas's own size, a pixel less where a side is odd.
    const QSize size(shown.width() & ~1, shown.height() & ~1);
    const std::vector<QImage> frames = DecodeFrames(video, size, 0);
    ASSERT_EQ(frames.size(), 900u);
    const QString drawing = temp.path() + "/d.skrivel";
    SaveDrawingToFile(drawing, form->Engine().Document());
    ExportDrawing(drawing, temp.path() + "/e.png", size);
    const QImage exported = QImage(temp.path() + "/e.png").convertToFormat(QImage::Format_RGB32);
    EXPECT_GE(Psnr(frames.back(), exported), 40) << "it ends on the drawing as exported";
}

INSTANTIATE_TEST_SUITE_P(Answers, TimelapseInWindow, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Cancel" : "Wait"; });

} // namespace
} // namespace skrivel

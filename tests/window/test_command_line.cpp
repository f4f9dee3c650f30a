// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TPatternGroup.h"
#include "output/DrawingFile.h"
#include "testkit/core/Paths.h"
#include "testkit/core/Pixels.h"
#include "testkit/core/Presets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace skrivel {
namespace {

struct TRun {
    int Code = -1;
    QString Out;
    QString Err;
};

// The real program (or a program that starts it), with no display of any kind to reach: the
// display variables unset, or set empty.
TRun RunProgram(const QStringList& arguments, const QString& folder = {}, bool setEmpty = false,
                const QString& program = QStringLiteral(SKRIVEL_PROGRAM)) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
        if (setEmpty) env.insert(QString::fromLatin1(name), QString());
    }
    process.setProcessEnvironment(env);
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// A drawing made by the engine on a 300 x 200 canvas: rotation, the kaleidoscope, a fill.
class Export : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        folder = temp.path();
        canvas->SetSize(300, 200);
        engine.CanvasResized(300, 200);
        engine.SetSettings(RosetteKaleidoscopeSettings());
        engine.DeriveMirrorFan();
        const std::vector<QPoint> path = WanderingPath(150, QRect(0, 0, 300, 200), 7);
        engine.BeginStroke(path[0].x(), path[0].y());
        for (std::size_t i = 1; i < path.size(); ++i)
            engine.AddPoint(path[i].x(), path[i].y());
        engine.EndStroke();
        engine.FillAt(0, 0);
        drawing = folder + "/d.skrivel";
        SaveDrawingToFile(drawing, engine.Document());
    }

    QTemporaryDir temp;
    QString folder;
    QString drawing;
    std::shared_ptr<TCanvas> canvas = std::make_shared<TCanvas>();
    TDrawingEngine engine{canvas};
};

TEST_F(Export, AtItsOwnSizeGivesTheSavedCanvasAsPngAndBmp) {
    for (const char* name : {"same.png", "same.bmp"}) {
        const TRun run = RunProgram({"--export", folder + "/" + name, drawing});
        EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
        const QImage read(folder + "/" + name);
        ASSERT_FALSE(read.isNull()) << name;
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), canvas->Image()) << name;
    }
}

TEST_F(Export, AtAnotherSizeIsTheDrawingRebuiltThereWithWiderPens) {
    const TRun run = RunProgram({"--export", folder + "/big.png", "--size", "1200x800", drawing});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    const QImage big = QImage(folder + "/big.png").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(big.size(), QSize(1200, 800));
    // Four times the size each way with pens four times as wide: the ink covers about the same
    // share of the picture as on the canvas without its fill.
    engine.RedrawAll();
    const double small = double(CountInk(canvas->Image())) / (300 * 200);
    const double large = double(CountInk(big)) / (1200 * 800);
    EXPECT_GT(large, small * 0.8);
    EXPECT_LT(large, small * 1.25);

    // N fits the drawing's shape into N x N, as a file manager's preview asks.
    const TRun thumb = RunProgram({"--export", folder + "/thumb.png", "--size", "128", drawing});
    ASSERT_EQ(thumb.Code, 0) << thumb.Err.toStdString();
    EXPECT_EQ(QImage(folder + "/thumb.png").size(), QSize(128, 85));
}

// A drawing under a pattern is rebuilt at another size with its cells scaled: the picture at
// twice the size repeats every two cells of the drawing's own size, not every one.
TEST_F(Export, APatternIsRebuiltWithItsCellsScaled) {
    TDrawSettings settings;
    settings.Pattern = {true, std::uint8_t(TPatternGroupId::P4m), 60, 40, 40};
    settings.Pen.Width = 2;
    engine.SetSettings(settings);
    engine.Clear();
    engine.DeriveMirrorFan();
    engine.BeginStroke(155, 103);
    engine.AddPoint(170, 108);
    engine.AddPoint(163, 121);
    engine.EndStroke();
    SaveDrawingToFile(drawing, engine.Document());
    const TRun run = RunProgram({"--export", folder + "/big.png", "--size", "600x400", drawing});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    const QImage big = QImage(folder + "/big.png").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(big.size(), QSize(600, 400));
    // Pixels of the middle that differ from the pixel a shift to the right.
    const auto changedBy = [&](int shift) {
        int changed = 0;
        for (int y = 40; y < 360; ++y)
            for (int x = 40; x < 560 - shift; ++x)
                changed += big.pixel(x, y) != big.pixel(x + shift, y);
        return changed;
    };
    EXPECT_EQ(changedBy(80), 0);
    EXPECT_GT(changedBy(40), 1000);
    EXPECT_GT(CountInk(big), 600 * 400 / 20);
}

// Each size's picture against the drawing rebuilt there without its fill (pens scaled as the
// export scales them) and the fill then made by hand at the click scaled to that size.
TEST_F(Export, FillsAreReplayedAtTheirScaledClicksAtEverySize) {
    const struct {
        QStringList Arguments;
        QSize Size;
    } runs[] = {
        {{"--export", folder + "/a.png", "--size", "600x400", drawing}, {600, 400}},
        {{"--export", folder + "/a.bmp", "--size", "900x600", drawing}, {900, 600}},
        {{"--thumbnail", "128", drawing, folder + "/a.thumb"}, {128, 85}},
        {{"--thumbnail", "150", drawing, folder + "/b.thumb"}, {150, 100}},
    };
    const TDrawingDocument saved = LoadDrawingFromFile(drawing);
    ASSERT_EQ(saved.Fills.size(), 1u);
    for (const auto& r : runs) {
        const TRun run = RunProgram(r.Arguments);
        ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
        const QString out = r.Arguments[0] == "--thumbnail" ? r.Arguments[3] : r.Arguments[1];
        const QImage got = QImage(out).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(got.size(), r.Size) << out.toStdString();

        TDrawingDocument plain = saved;
        plain.Fills.clear();
        const long double s = std::min((long double)r.Size.width() / saved.Width,
                                       (long double)r.Size.height() / saved.Height);
        for (TStrokeRecord& stroke : plain.Strokes)
            stroke.PenWidth = std::max(1, int(std::lrint(stroke.PenWidth * s)));
        auto byHand = std::make_shared<TCanvas>(r.Size.width(), r.Size.height());
        TDrawingEngine there(byHand);
        there.OpenDocument(plain);
        const QImage unfilled = byHand->Image().copy();
        const TOffset click = saved.Fills[0].Click;
        const double sx = double((long double)r.Size.width() / saved.Width);
        const double sy = double((long double)r.Size.height() / saved.Height);
        there.FillAt(there.Centre().x() + int(std::lrint(double((long double)click.X * sx))),
                     there.Centre().y() + int(std::lrint(double((long double)click.Y * sy))));
        EXPECT_NE(byHand->Image(), unfilled) << "the fill shows at " << out.toStdString();
        EXPECT_EQ(got, byHand->Image())
            << out.toStdString() << " " << FirstDifference(got, byHand->Image());
    }
}

// A moved symmetry centre is scaled with the drawing: twice the size is the drawing made there
// at twice the offsets, centres and pens.
TEST(ExportCentre, AMovedCentreIsScaledWithTheDrawing) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const auto draw = [](TDrawingEngine& engine, int w, int h, int k) {
        engine.CanvasResized(w, h);
        TDrawSettings s = RosetteKaleidoscopeSettings();
        s.Pen.Width = 2 * k;
        s.Keep.AsDrawn = true;
        engine.SetSettings(s);
        engine.DeriveMirrorFan();
        engine.SetSymmetryCentre({70 * k, 60 * k});
        engine.BeginStroke(90 * k, 40 * k);
        engine.AddPoint(120 * k, 70 * k);
        engine.AddPoint(100 * k, 110 * k);
        engine.EndStroke();
        engine.SetSymmetryCentre({220 * k, 150 * k});
        engine.BeginStroke(200 * k, 120 * k);
        engine.AddPoint(250 * k, 160 * k);
        engine.EndStroke();
        engine.RedrawAll();
    };
    auto small = std::make_shared<TCanvas>(300, 200), big = std::make_shared<TCanvas>(600, 400);
    TDrawingEngine smallEngine(small), bigEngine(big);
    draw(smallEngine, 300, 200, 1);
    draw(bigEngine, 600, 400, 2);
    const QString drawing = temp.filePath("centred.skrivel");
    SaveDrawingToFile(drawing, smallEngine.Document());
    const TRun run =
        RunProgram({"--export", temp.filePath("big.png"), "--size", "600x400", drawing});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    const QImage got = QImage(temp.filePath("big.png")).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(got, big->Image()) << FirstDifference(got, big->Image());
}

TEST_F(Export, AThumbnailIsAPngWhateverItsNameFittedIntoTheSize) {
    const TRun run = RunProgram({"--thumbnail", "64", drawing, folder + "/preview.tmp"});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    const QImage thumb(folder + "/preview.tmp", "PNG");
    EXPECT_EQ(thumb.size(), QSize(64, 43));
    EXPECT_GT(CountInk(thumb.convertToFormat(QImage::Format_RGB32)), 0);
}

TEST_F(Export, SvgHasTheCanvasSizeAndAGroupPerStroke) {
    const TRun run = RunProgram({"--export", folder + "/lines.svg", drawing});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    QFile file(folder + "/lines.svg");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    EXPECT_TRUE(svg.contains("width=\"300\" height=\"200\""));
    EXPECT_EQ(svg.count("<g id=\"stroke-"), 1);
}

// An export at a shape of its own: the strokes stretch with each side, the pens with the
// smaller of the two factors, so that no line comes out wider than the picture gives it room.
// One horizontal stroke of a wide pen on an 850 x 600 canvas; its thickness is the pen's width.
struct TStretchedExport {
    const char* Size;
    int Thickness;
};

void PrintTo(const TStretchedExport& e, std::ostream* os) {
    *os << e.Size;
}

class StretchedExport : public ::testing::TestWithParam<TStretchedExport> {};

TEST_P(StretchedExport, ScalesPensByTheSmallerFactor) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    TDrawingDocument doc;
    doc.Width = 850;
    doc.Height = 600;
    doc.CentreX = 425;
    doc.CentreY = 300;
    TStrokeRecord& stroke = doc.Strokes.emplace_back();
    stroke.Color = clBlack;
    stroke.PenWidth = 60;
    for (const double x : {-300.0, 300.0})
        stroke.Points.push_back({x, 0});
    const QString drawing = temp.filePath("wide.skrivel");
    SaveDrawingToFile(drawing, doc);

    const QString out = temp.filePath("out.bmp");
    const TRun run = RunProgram({"--export", out, "--size", GetParam().Size, drawing});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    const QImage image = QImage(out).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    const QStringList size = QString::fromLatin1(GetParam().Size).split('x');
    ASSERT_EQ(image.size(), QSize(size[0].toInt(), size[1].toInt()));
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        ink += PixelAt(image, image.width() / 2, y) == clBlack;
    EXPECT_EQ(ink, GetParam().Thickness);
}

// 60 x min(400 / 850, 100 / 600) = 10, where the larger factor would give 28; the other way
// round 60 x 100 / 850 = 7 against 40; and half the size each way.
INSTANTIATE_TEST_SUITE_P(Table, StretchedExport,
                         ::testing::Values(TStretchedExport{"400x100", 10},
                                           TStretchedExport{"100x400", 7},
                                           TStretchedExport{"425x300", 30}),
                         [](const auto& info) { return std::string("At") + info.param.Size; });

// Under a limit on the size of files, the export fails as a write error with the system's
// reason; the signal that would end the program is not taken.
TEST_F(Export, AFileSizeLimitIsAWriteErrorWithItsReason) {
    for (const char* type : {"bmp", "png", "svg", "skrivel"}) {
        const QString out = folder + "/big." + type;
        const TRun run =
            RunProgram({"-c", QStringLiteral("ulimit -f 1 && exec \"$0\" \"$@\""), SKRIVEL_PROGRAM,
                        "--export", out, "--size", "2000x2000", drawing},
                       {}, false, QStringLiteral("/bin/sh"));
        if (QString(type) == "skrivel") {
            // A drawing is no type to export to.
            EXPECT_EQ(run.Code, 1);
            continue;
        }
        EXPECT_EQ(run.Code, 1) << type << ": " << run.Err.toStdString();
        EXPECT_EQ(run.Err, "skrivel2: Stream write error: File too large\n") << type;
        EXPECT_FALSE(QFileInfo::exists(out)) << type;
    }
}

// A file manager runs the thumbnailer on files it is shown: however hostile the drawing, the
// thumbnail is made within its budget of time and memory, the harness's limits far below what
// drawing it whole takes.
TEST_F(Export, AHostileDrawingIsThumbnailedWithinTheBudget) {
    const QString hostile = folder + "/hostile.skrivel";
    SaveDrawingToFile(hostile, HostileDrawing());
    ASSERT_LT(QFileInfo(hostile).size(), 2 << 20);
    for (const QString& input : {hostile, drawing}) {
        const QString out = folder + "/thumb.png";
        QFile::remove(out);
        // 10 s of processor time, 1 GB of address space; the address sanitizer's shadow alone
        // maps terabytes, so under it only the time is bounded.
        QStringList limits{"--cpu=10"};
#if !defined(__SANITIZE_ADDRESS__)
        limits << "--as=1000000000";
#endif
        const TRun run =
            RunProgram(limits + QStringList{SKRIVEL_PROGRAM, "--thumbnail", "256", input, out}, {},
                       false, QStringLiteral("/usr/bin/prlimit"));
        EXPECT_EQ(run.Code, 0) << input.toStdString() << ": " << run.Err.toStdString();
        const QImage thumb(out, "PNG");
        EXPECT_FALSE(thumb.isNull()) << input.toStdString();
        EXPECT_GT(CountInk(thumb.convertToFormat(QImage::Format_RGB32)), 0) << input.toStdString();
    }
}

// An export at the drawing's own canvas beyond 100 megapixels asks for a size instead of
// reaching for gigabytes; with a size it goes ahead.
TEST_F(Export, AHugeCanvasNeedsAnExplicitSize) {
    TDrawingDocument doc = engine.Document();
    doc.Width = doc.Height = 20000;
    doc.CentreX = doc.CentreY = 10000;
    doc.Picture = QImage();
    const QString huge = folder + "/huge.skrivel";
    SaveDrawingToFile(huge, doc);
    const TRun refused = RunProgram({"--export", folder + "/huge.png", huge});
    EXPECT_EQ(refused.Code, 1);
    EXPECT_EQ(refused.Err, "skrivel2: Cannot export " + huge +
                               ": its canvas of 20000 x 20000 pixels is larger than 100 "
                               "megapixels; give a --size\n");
    EXPECT_FALSE(QFileInfo::exists(folder + "/huge.png"));
    const TRun sized = RunProgram({"--export", folder + "/small.png", "--size", "200x200", huge});
    EXPECT_EQ(sized.Code, 0) << sized.Err.toStdString();
}

// Each fill may flood the whole picture: an export of very many fills at a large size is refused
// before anything is drawn, and the same file at a small size goes ahead.
TEST_F(Export, VeryManyFillsAtALargeSizeAreRefused) {
    TDrawingDocument doc = engine.Document();
    doc.Picture = QImage();
    const TFillRecord fill = doc.Fills.at(0);
    doc.Fills.assign(20000, fill);
    for (std::size_t i = 0; i < doc.Fills.size(); ++i)
        doc.Fills[i].Color = i % 2 ? clWhite : clRed;
    const QString many = folder + "/many.skrivel";
    SaveDrawingToFile(many, doc);
    const TRun refused =
        RunProgram({"--export", folder + "/many.png", "--size", "10000x10000", many});
    EXPECT_EQ(refused.Code, 1);
    EXPECT_EQ(refused.Err, "skrivel2: Cannot export " + many +
                               ": its 20000 fills could each flood the whole 10000 x 10000 "
                               "picture, more than an export takes on; give a smaller --size\n");
    EXPECT_FALSE(QFileInfo::exists(folder + "/many.png"));
    const TRun small = RunProgram({"--export", folder + "/small.png", "--size", "100x100", many});
    EXPECT_EQ(small.Code, 0) << small.Err.toStdString();
}

struct TBadRun {
    const char* Name;
    QStringList Arguments; // %d the drawing, %f the folder
    int Code;
    const char* Err;
};

void PrintTo(const TBadRun& r, std::ostream* os) {
    *os << r.Name;
}

class BadCommandLine : public Export, public ::testing::WithParamInterface<TBadRun> {};

TEST_P(BadCommandLine, SaysWhatIsWrongOnStandardErrorAndWritesNothing) {
    QFile bad(folder + "/bad.skrivel");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a drawing at all");
    bad.close();
    // A pipe nobody writes to: reading it as a drawing would wait for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe.skrivel").constData(), 0600), 0);
    QStringList arguments;
    for (QString a : GetParam().Arguments)
        arguments << a.replace("%d", drawing).replace("%f", folder);
    const QStringList before = QDir(folder).entryList(QDir::Files);
    const TRun run = RunProgram(arguments);
    EXPECT_EQ(run.Code, GetParam().Code);
    EXPECT_TRUE(run.Out.isEmpty());
    EXPECT_EQ(run.Err.section('\n', 0, 0), QString(GetParam().Err).replace("%f", folder));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLine,
    ::testing::Values(
        TBadRun{"NotADrawing",
                {"--export", "%f/x.png", "%f/bad.skrivel"},
                1,
                "skrivel2: Cannot open drawing %f/bad.skrivel: it is not a drawing file"},
        TBadRun{"MissingDrawing",
                {"--export", "%f/x.png", "%f/none.skrivel"},
                1,
                "skrivel2: Cannot open drawing %f/none.skrivel: No such file or directory"},
        TBadRun{"UnknownType",
                {"--export", "%f/x.jpg", "%d"},
                1,
                "skrivel2: Cannot export to %f/x.jpg: the name must end in .png, .bmp or .svg"},
        TBadRun{"BadSize",
                {"--export", "%f/x.png", "--size", "12 by 3", "%d"},
                2,
                "skrivel2: the size 12 by 3 is not W x H pixels, such as 1920x1080"},
        TBadRun{"HugeSize",
                {"--export", "%f/x.png", "--size", "99999x2", "%d"},
                2,
                "skrivel2: the size 99999x2 is out of range (1 to 32767 a side)"},
        TBadRun{"SideTooLongForAnInt",
                {"--export", "%f/x.png", "--size", "100000x100000", "%d"},
                2,
                "skrivel2: the size 100000x100000 is out of range (1 to 32767 a side)"},
        TBadRun{"FitIntoNothing",
                {"--export", "%f/x.png", "--size", "0", "%d"},
                2,
                "skrivel2: the size 0 is out of range (1 to 32767 a side)"},
        TBadRun{"EndlessDevice",
                {"--export", "%f/x.png", "/dev/zero"},
                1,
                "skrivel2: Cannot open drawing /dev/zero: not a regular file"},
        TBadRun{"EndlessDeviceThumbnail",
                {"--thumbnail", "64", "/dev/zero", "%f/t.png"},
                1,
                "skrivel2: Cannot open drawing /dev/zero: not a regular file"},
        TBadRun{"PipeWithoutWriter",
                {"--export", "%f/x.png", "%f/pipe.skrivel"},
                1,
                "skrivel2: Cannot open drawing %f/pipe.skrivel: not a regular file"},
        TBadRun{"NoDrawing",
                {"--export", "%f/x.png"},
                2,
                "skrivel2: --export needs the drawing to export"},
        TBadRun{"SizeAlone", {"--size", "10x10", "%d"}, 2, "skrivel2: --size goes with --export"},
        TBadRun{"UnknownOption",
                {"--frobnicate", "--export", "%f/x.png", "%d"},
                2,
                "skrivel2: unknown option --frobnicate"}));

TEST(CommandLine, HelpAndVersionNeedNoDisplay) {
    const TRun help = RunProgram({"--help"});
    EXPECT_EQ(help.Code, 0);
    EXPECT_TRUE(help.Out.startsWith("Usage: skrivel2 [DRAWING]\n"));
    EXPECT_TRUE(help.Out.contains("--export OUT"));
    EXPECT_TRUE(help.Err.isEmpty());
    const TRun version = RunProgram({"--version"});
    EXPECT_EQ(version.Code, 0);
    EXPECT_EQ(version.Out, "skrivel2 " SKRIVEL_VERSION "\n");
}

// The window needs a display: without one the program says so and how to do without, instead
// of ending in the toolkit's abort.
TEST(CommandLine, TheWindowWithoutADisplaySaysHowToExportInstead) {
    const struct {
        QStringList arguments;
        bool setEmpty;
    } table[] = {{{}, false}, {{}, true}, {{"some.skrivel"}, false}, {{"some.skrivel"}, true}};
    for (const auto& row : table) {
        const std::string what =
            (row.arguments.join(' ') + (row.setEmpty ? " (set empty)" : " (unset)")).toStdString();
        const TRun run = RunProgram(row.arguments, {}, row.setEmpty);
        EXPECT_EQ(run.Code, 1) << what;
        EXPECT_TRUE(run.Out.isEmpty()) << what;
        EXPECT_TRUE(run.Err.startsWith("skrivel2: no display")) << what << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains("--export")) << what;
        EXPECT_EQ(run.Err.count('\n'), 1) << what << run.Err.toStdString();
    }
}

TEST(CommandLine, ADrawingAloneOpensInTheWindow) {
    const TCommandLine c = ParseCommandLine({"some.skrivel"});
    EXPECT_EQ(c.Action, TCommandLine::TAction::Window);
    EXPECT_EQ(c.Drawing, "some.skrivel");
    EXPECT_EQ(ParseCommandLine({"--", "-dash.skrivel"}).Drawing, "-dash.skrivel");
    EXPECT_EQ(ParseCommandLine({}).Drawing, "");
    EXPECT_EQ(ParseCommandLine({"a.skrivel", "b.skrivel"}).Action, TCommandLine::TAction::Error);
}

} // namespace
} // namespace skrivel

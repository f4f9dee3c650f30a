// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TDrawingSnapshot.h"
#include "drawing/TStrokeTimes.h"
#include "output/DrawingFile.h"
#include "output/TStrokeFile.h"
#include "testkit/core/ChildOutput.h"
#include "testkit/window/TModalWatch.h"
#include "testkit/window/TWindowFixture.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <random>

namespace skrivel {
namespace {

// A drawing of `strokes` strokes of `points` points each, in colours and widths of their own;
// whole pixels, or with fractions as a resize leaves them; with times, now and then a long pause.
TDrawingDocument Drawing(int strokes, int points, bool fractions, std::uint32_t seed = 1) {
    TDrawingDocument doc;
    doc.Width = doc.Height = 64;
    doc.CentreX = doc.CentreY = 32;
    std::mt19937 random(seed);
    for (int s = 0; s < strokes; ++s) {
        TStrokeRecord& stroke = doc.Strokes.emplace_back();
        stroke.Color = TColor(random() & 0xFFFFFF);
        stroke.PenWidth = int(random() % 10) + 1;
        stroke.Points.reserve(std::size_t(points));
        double x = 0, y = 0;
        stroke.Times.Start(std::uint64_t(s) * 1000);
        std::uint32_t ms = 0;
        for (int i = 0; i < points; ++i) {
            x += int(random() % 7) - 3;
            y += int(random() % 5) - 2;
            stroke.Points.push_back(fractions ? TOffset{x / 3, y * 0.7} : TOffset{x, y});
            if (i > 0) stroke.Times.Add(ms += random() % 1000 == 0 ? 1000 : random() % 20);
        }
    }
    return doc;
}

// The strokes as they stand, their points as bits, and their times.
struct TStrokeBits {
    TColor Color;
    std::int32_t PenWidth;
    std::vector<std::uint64_t> Bits;
    TPointTimes Times = {};
    bool operator==(const TStrokeBits&) const = default;
};
std::vector<TStrokeBits> Strokes(const TDrawingEngine& engine) {
    std::vector<TStrokeBits> strokes;
    for (std::int32_t i = 0; i < engine.StrokeCount(); ++i) {
        const TSegments& stroke = engine.Stroke(i);
        TStrokeBits& bits = strokes.emplace_back(TStrokeBits{stroke.Color, stroke.PenWidth, {}});
        bits.Bits.reserve(2 * stroke.Points.size());
        for (std::size_t c = 0; c < stroke.Points.ChunkCount(); ++c)
            for (const TOffset& p : stroke.Points.Chunk(c)) {
                bits.Bits.push_back(std::bit_cast<std::uint64_t>(p.X));
                bits.Bits.push_back(std::bit_cast<std::uint64_t>(p.Y));
            }
        bits.Times = TimesOf(stroke.Times, stroke.Points.size());
    }
    return strokes;
}

// The file store, counting what it is asked to write.
class TCountingStore : public TStrokeStore {
public:
    explicit TCountingStore(const QString& folder) : file_(folder) {}
    std::unique_ptr<TStoredStrokes> Put(const std::vector<TSegments>& strokes) noexcept override {
        ++Puts;
        return file_.Put(strokes);
    }
    int Puts = 0;

private:
    TStrokeFileStore file_;
};

// An engine on a small canvas; what it draws is not what is looked at here.
struct TSmallEngine {
    std::shared_ptr<TCanvas> canvas = std::make_shared<TCanvas>(64, 64);
    TDrawingEngine engine{canvas};
    TSmallEngine() { engine.CanvasResized(64, 64); }
};

// Links in /proc/self/fd that lead into `folder`: the files this process holds open there.
QStringList OpenFilesIn(const QString& folder) {
    QStringList files;
    const QString prefix = QDir(folder).canonicalPath() + QLatin1Char('/');
    for (const QString& fd :
         QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd);
        if (target.startsWith(prefix)) files << QStringLiteral("/proc/self/fd/") + fd;
    }
    return files;
}

class ClearedDrawing : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.path() + QStringLiteral("/state"); }
};

struct TStepsCase {
    const char* name;
    TDrawingDocument (*drawing)();
    // C Clear, U Undo, R Redo, S a resize, s a short stroke.
    const char* steps;
    // Times the strokes are written out.
    int puts;
};

void PrintTo(const TStepsCase& c, std::ostream* os) {
    *os << c.name;
}

class ClearedDrawingSteps : public ClearedDrawing,
                            public ::testing::WithParamInterface<TStepsCase> {};

// The same steps on an engine with the store and on one without: after each, the strokes are
// the same to the bit, colours and widths too.
TEST_P(ClearedDrawingSteps, BringBackExactlyWhatWasCleared) {
    const TStepsCase& c = GetParam();
    auto store = std::make_shared<TCountingStore>(folder());
    TSmallEngine kept, inMemory;
    kept.engine.SetStrokeStore(store);
    {
        const TDrawingDocument doc = c.drawing();
        kept.engine.OpenDocument(doc);
        inMemory.engine.OpenDocument(doc);
        ASSERT_EQ(TimesOf(kept.engine.Stroke(0).Times, doc.Strokes[0].Points.size()),
                  doc.Strokes[0].Times);
    }
    int resizes = 0;
    for (const char* step = c.steps; *step; ++step) {
        for (TSmallEngine* e : {&kept, &inMemory}) {
            TDrawingEngine& engine = e->engine;
            switch (*step) {
            case 'C':
                engine.Clear();
                break;
            case 'U':
                engine.Undo();
                break;
            case 'R':
                engine.Redo();
                break;
            case 'S':
                engine.CanvasResized(64 + 7 * (resizes + 1), 64 - 5 * (resizes + 1));
                break;
            case 's':
                engine.BeginStroke(3, 4);
                engine.AddPoint(20, 9);
                engine.EndStroke();
                break;
            }
        }
        if (*step == 'S') ++resizes;
        ASSERT_EQ(Strokes(kept.engine), Strokes(inMemory.engine))
            << "after step " << (step - c.steps + 1) << " of " << c.steps;
        ASSERT_EQ(kept.engine.CanUndo(), inMemory.engine.CanUndo());
        ASSERT_EQ(kept.engine.CanRedo(), inMemory.engine.CanRedo());
    }
    EXPECT_EQ(store->Puts, c.puts);
    EXPECT_EQ(inMemory.engine.ClearedInStore(), 0u);
    EXPECT_TRUE(
        QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << "the store leaves no named file";
}

TDrawingDocument WholeStrokes() {
    return Drawing(12, 100'000, false);
}
TDrawingDocument FractionStrokes() {
    return Drawing(3, 400'000, true);
}
// Longer than a piece of the file: it is written in three and joined again.
TDrawingDocument OneLongStroke() {
    return Drawing(1, 2'500'000, false);
}
// Single clicks, each a stroke: many strokes, few points.
TDrawingDocument SingleClicks() {
    return Drawing(300'000, 1, false);
}
// Below what is worth writing out: stays in memory.
TDrawingDocument SmallDrawing() {
    return Drawing(10, 1000, false);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClearedDrawingSteps,
    ::testing::Values(
        TStepsCase{"WholePixels", WholeStrokes, "CU", 1},
        TStepsCase{"Fractions", FractionStrokes, "CU", 1},
        TStepsCase{"OneLongStroke", OneLongStroke, "CU", 1},
        TStepsCase{"SingleClicks", SingleClicks, "CU", 1},
        TStepsCase{"SmallStaysInMemory", SmallDrawing, "CUC", 0},
        // The file is kept while the strokes on show are the ones it holds.
        TStepsCase{"RedoUndoCycles", WholeStrokes, "CURURURU", 1},
        TStepsCase{"UndoPastTheClearAndBack", WholeStrokes, "CUUURRRUR", 1},
        // Resizes scale what is on disk when it comes back, as they scale what is in memory.
        TStepsCase{"ResizedWhileCleared", WholeStrokes, "CSSU", 1},
        TStepsCase{"ResizedAfterUndo", FractionStrokes, "CUSRUSR", 1},
        // A new stroke lets the undone Clear go; the next Clear writes anew.
        TStepsCase{"NewStrokeThenClearAgain", WholeStrokes, "CUsCUU", 2},
        TStepsCase{"TwoClears", WholeStrokes, "CsCUUUR", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A snapshot taken before the strokes leave memory is called off, never read from freed
// memory; one of a drawing that stays in memory still reads as it was.
TEST_F(ClearedDrawing, SnapshotsOutAreCalledOffBeforeTheStrokesGo) {
    struct TCase {
        const char* name;
        TDrawingDocument (*drawing)();
        const char* before; // steps before the snapshot
        const char* after;  // steps after it
        bool complete;
    };
    for (const TCase& c : {TCase{"Clear", WholeStrokes, "", "C", false},
                           TCase{"RedoOfAKeptClear", WholeStrokes, "CU", "R", false},
                           TCase{"SmallClear", SmallDrawing, "", "C", true}}) {
        SCOPED_TRACE(c.name);
        TSmallEngine e;
        e.engine.SetStrokeStore(std::make_shared<TStrokeFileStore>(folder()));
        e.engine.OpenDocument(c.drawing());
        const auto run = [&](const char* steps) {
            for (const char* step = steps; *step; ++step)
                *step == 'C' ? e.engine.Clear() : *step == 'U' ? e.engine.Undo() : e.engine.Redo();
        };
        run(c.before);
        const std::size_t strokes = std::size_t(e.engine.StrokeCount());
        TDrawingSnapshot snapshot = e.engine.Snapshot();
        run(c.after);
        TDrawingDocument doc;
        EXPECT_EQ(snapshot.TakeDocument(doc), c.complete);
        if (c.complete) {
            EXPECT_EQ(doc.Strokes.size(), strokes);
        }
    }
}

// The memory the cleared strokes held goes back to the system.
TEST_F(ClearedDrawing, ClearGivesTheMemoryBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers keep freed memory for themselves";
#endif
    const auto resident = [] {
        std::FILE* f = std::fopen("/proc/self/statm", "r");
        unsigned long long size = 0, pages = 0;
        const int read = f ? std::fscanf(f, "%llu %llu", &size, &pages) : 0;
        if (f) std::fclose(f);
        return read == 2 ? std::size_t(pages) * std::size_t(sysconf(_SC_PAGESIZE)) : 0;
    };
    TSmallEngine e;
    e.engine.SetStrokeStore(std::make_shared<TStrokeFileStore>(folder()));
    e.engine.OpenDocument(Drawing(1, 10, false));
    const std::size_t before = resident();
    e.engine.OpenDocument(Drawing(20, 100'000, false)); // 32 MB of points
    const std::size_t drawn = resident();
    ASSERT_GE(drawn, before + 30'000'000);
    e.engine.Clear();
    EXPECT_EQ(e.engine.ClearedInStore(), 1u);
    EXPECT_LE(resident(), before + 4'000'000) << "after Clear, from " << drawn;
    e.engine.Undo();
    EXPECT_EQ(e.engine.StrokeCount(), 20);
    EXPECT_GE(resident(), before + 30'000'000) << "the strokes are back in memory";
}

// A file that can no longer be read back: Undo says why and leaves the drawing as it is.
TEST_F(ClearedDrawing, AStoreThatCannotBeReadLeavesTheDrawingAsItIs) {
    TSmallEngine e;
    e.engine.SetStrokeStore(std::make_shared<TStrokeFileStore>(folder()));
    e.engine.OpenDocument(WholeStrokes());
    e.engine.Clear();
    const QStringList open = OpenFilesIn(folder());
    ASSERT_EQ(open.size(), 1);
    ASSERT_TRUE(QFile::resize(open[0], 100));
    try {
        e.engine.Undo();
        ADD_FAILURE() << "Undo did not fail";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Cannot bring back the cleared drawing: the file is cut short"));
    }
    EXPECT_EQ(e.engine.StrokeCount(), 0);
    EXPECT_TRUE(e.engine.CanUndo()) << "the Clear is still there to undo";
    EXPECT_FALSE(e.engine.CanRedo());
}

// In the window: the failure shows in a message box, in words.
TEST_F(ClearedDrawing, TheWindowSaysWhenTheClearedDrawingCannotComeBack) {
    const QString file = dir.path() + QStringLiteral("/big.skrivel");
    {
        TDrawingDocument doc = WholeStrokes();
        doc.Width = doc.Height = 200;
        doc.CentreX = doc.CentreY = 100;
        SaveDrawingToFile(file, doc);
    }
    TWindowFixture form;
    form->KeepClearedDrawingsIn(folder());
    ASSERT_TRUE(form.Show());
    form->OpenDrawing(file);
    ASSERT_EQ(form->Engine().StrokeCount(), 12);
    form->ResetBtn->click();
    ASSERT_EQ(form->Engine().ClearedInStore(), 1u);
    const QStringList open = OpenFilesIn(folder());
    ASSERT_EQ(open.size(), 1);
    ASSERT_TRUE(QFile::resize(open[0], 0));
    TModalWatch watch;
    form->UndoBtn->click();
    ASSERT_EQ(watch.Texts.size(), 1);
    EXPECT_TRUE(
        watch.Texts[0].startsWith(QStringLiteral("Cannot bring back the cleared drawing: ")))
        << watch.Texts[0].toStdString();
    EXPECT_EQ(form->Engine().StrokeCount(), 0);
}

// Clears a large drawing in a child process, as an ordinary user, optionally with a limit on
// the size of files; then undoes it. Reports whether the strokes went to the store, whether Undo
// gave back the same strokes, and the names in the folder while they were there.
std::string ClearInChild(const QString& folder, rlim_t fileSizeLimit) {
    return RunInChild(
        [&] {
            std::string result;
            TSmallEngine e;
            e.engine.SetStrokeStore(std::make_shared<TStrokeFileStore>(folder));
            e.engine.OpenDocument(WholeStrokes());
            const std::vector<TStrokeBits> drawn = Strokes(e.engine);
            e.engine.Clear();
            result += e.engine.ClearedInStore() ? "in the store" : "in memory";
            const QStringList names =
                QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            result += ", names: " + names.join(QLatin1Char(' ')).toStdString();
            e.engine.Undo();
            result += Strokes(e.engine) == drawn ? ", undone" : ", undo lost strokes";
            return result;
        },
        fileSizeLimit, /*asRoot=*/false, 120);
}

struct TWriteFault {
    const char* name;
    // Makes the case in `base` (open to everybody); returns the folder for the store.
    std::function<QString(const QString& base)> arrange;
    rlim_t fileSizeLimit;
    const char* result;
};

void PrintTo(const TWriteFault& c, std::ostream* os) {
    *os << c.name;
}

class ClearedDrawingWrites : public ClearedDrawing,
                             public ::testing::WithParamInterface<TWriteFault> {};

// When the strokes cannot be written they stay in memory, without a word, and Undo works; a
// file written leaves no name in the folder, during or after.
TEST_P(ClearedDrawingWrites, KeepTheDrawingWhereverItCanBe) {
    const TWriteFault& c = GetParam();
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString folder = c.arrange(dir.path());
    EXPECT_EQ(ClearInChild(folder, c.fileSizeLimit), c.result);
    if (QFileInfo(folder).isDir()) {
        EXPECT_TRUE(QDir(folder)
                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                        .isEmpty());
    }
}

QString Folder(const QString& base, mode_t mode) {
    const QString folder = base + QStringLiteral("/state");
    QDir().mkpath(folder);
    chmod(QFile::encodeName(folder).constData(), mode);
    return folder;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClearedDrawingWrites,
    ::testing::Values(TWriteFault{"Written", [](const QString& base) { return Folder(base, 0777); },
                                  0, "in the store, names: , undone"},
                      TWriteFault{"FolderMadeWhenMissing",
                                  [](const QString& base) { return base + QStringLiteral("/a/b"); },
                                  0, "in the store, names: , undone"},
                      TWriteFault{"FolderIsAFile",
                                  [](const QString& base) {
                                      const QString file = base + QStringLiteral("/state");
                                      QFile f(file);
                                      (void)f.open(QIODevice::WriteOnly);
                                      return file;
                                  },
                                  0, "in memory, names: , undone"},
                      TWriteFault{"ReadOnlyFolder",
                                  [](const QString& base) { return Folder(base, 0555); }, 0,
                                  "in memory, names: , undone"},
                      // As a full disk: the writing fails part-way.
                      TWriteFault{"FileSizeLimit",
                                  [](const QString& base) { return Folder(base, 0777); }, 1 << 20,
                                  "in memory, names: , undone"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace skrivel

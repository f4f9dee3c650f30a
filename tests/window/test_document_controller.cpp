// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TDocumentController.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TDrawingHistory.h"
#include "output/DrawingFile.h"
#include "output/TStrokeFile.h"
#include "raster/TCanvas.h"
#include "widgets/TProgressDialog.h"
#include "widgets/TSaveDialog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <ostream>
#include <thread>

namespace skrivel {
namespace {

using TLeaving = TDocumentController::TLeaving;

// A file that cannot be opened reads as empty, so a missing file and an empty one compare equal.
// LeaveQuestion leans on this in the rows where a.skrivel was never written.
QByteArray Bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The controller over a drawing of its own, with no window: the test answers the question and
// the dialog.
class Document : public ::testing::Test {
protected:
    // The callbacks hold this and read answer, confirmName and typed at the moment they are
    // called, so a test can change them between two steps. The controller is built in the body
    // because it needs the finished host.
    Document() {
        engine.CanvasResized(200, 100);
        TDocumentController::THost host;
        host.Ask = [this](const QString& question) {
            questions << question;
            return answer;
        };
        // The offer is noted before typed replaces it, so offeredNames holds what the controller
        // proposed and not what was confirmed.
        host.AskName = [this](TSaveDialog& dialog) {
            offeredNames << dialog.FileName;
            offeredTypes << dialog.FilterIndex;
            // Confirmed as offered, or under the name the test types.
            if (!typed.isEmpty()) dialog.FileName = typed;
            // False stands for a cancelled dialog, even where FileName has already been changed
            // above.
            return confirmName;
        };
        host.ShowSettings = [this](const TDrawSettings& settings) { shown.push_back(settings); };
        document = std::make_unique<TDocumentController>(engine, canvas, std::move(host));
    }
    // One slanted stroke of two points. With the x values used here, 10 and 60, it ends at x 60 or
    // 110, inside the 200 by 100 canvas.
    void Stroke(int x) {
        engine.BeginStroke(x, 10);
        engine.AddPoint(x + 50, 90);
        engine.EndStroke();
    }
    QString In(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // Counts what is on disk by loading the file again, so a stroke that exists only in the engine
    // does not count.
    int StrokesIn(const QString& file) { return int(LoadDrawingFromFile(file).Strokes.size()); }

    QTemporaryDir dir;
    // Declared before engine, whose initializer takes it: members are initialized in the order of
    // their declaration.
    std::shared_ptr<TCanvas> canvas = std::make_shared<TCanvas>(200, 100);
    TDrawingEngine engine{canvas};
    std::unique_ptr<TDocumentController> document;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    bool confirmName = true;
    QString typed;
    QStringList questions, offeredNames;
    QList<int> offeredTypes;
    std::vector<TDrawSettings> shown;
};

// ---- the question before the drawing goes ----

enum class Written { Nothing, OwnFile, NewFile };

struct LeaveCase {
    const char* name;
    // Whether the drawing is opened from a.skrivel before the question comes up.
    bool hasFile;
    TLeaving leaving;
    QMessageBox::StandardButton answer;
    // Matters only in the rows where a name is asked for; elsewhere AskName is not called.
    bool confirmName;
    const char* question;
    // The expected result of MayDiscard, and also the opposite of what Modified must say
    // afterwards.
    bool goesOn;
    bool asksName;
    Written written;
};

// GoogleTest finds this by the argument's type and prints the row's name in place of the struct's
// raw bytes.
void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr auto kSave = QMessageBox::Save, kDiscard = QMessageBox::Discard,
               kCancel = QMessageBox::Cancel;
const char kCloseA[] = "Save changes to \"a.skrivel\" before closing?";
const char kOpenA[] = "Save changes to \"a.skrivel\" before opening another drawing?";
const char kCloseNew[] = "Save changes to the new drawing before closing?";
const char kOpenNew[] = "Save changes to the new drawing before opening another drawing?";

const LeaveCase kLeaveCases[] = {
    {"WithAFileSaveWritesItBackWhenClosing", true, TLeaving::Closing, kSave, true, kCloseA, true,
     false, Written::OwnFile},
    {"WithAFileSaveWritesItBackWhenOpening", true, TLeaving::Opening, kSave, true, kOpenA, true,
     false, Written::OwnFile},
    {"WithAFileDiscardGoesOn", true, TLeaving::Closing, kDiscard, true, kCloseA, true, false,
     Written::Nothing},
    {"WithAFileCancelStays", true, TLeaving::Opening, kCancel, true, kOpenA, false, false,
     Written::Nothing},
    {"WithoutAFileSaveAsksForANewDrawingFile", false, TLeaving::Closing, kSave, true, kCloseNew,
     true, true, Written::NewFile},
    {"WithoutAFileSaveAsksWhenOpeningToo", false, TLeaving::Opening, kSave, true, kOpenNew, true,
     true, Written::NewFile},
    {"WithoutAFileACancelledNameStays", false, TLeaving::Closing, kSave, false, kCloseNew, false,
     true, Written::Nothing},
    {"WithoutAFileDiscardGoesOn", false, TLeaving::Opening, kDiscard, true, kOpenNew, true, false,
     Written::Nothing},
    {"WithoutAFileCancelStays", false, TLeaving::Closing, kCancel, true, kCloseNew, false, false,
     Written::Nothing},
};

class LeaveQuestion : public Document, public ::testing::WithParamInterface<LeaveCase> {};

// Each row ends with two strokes in the engine, of which the picture and, if there is one,
// a.skrivel hold only the first. A count of 2 in a file therefore proves that the answer to the
// question wrote it.
TEST_P(LeaveQuestion, NamesTheActionAndTheDrawingAndSavesToTheDrawingsOwnFile) {
    const LeaveCase& c = GetParam();
    // A picture saved first: its name must not become the drawing's.
    Stroke(10);
    document->Write(In("b.svg"), TSaveFormat::Svg);
    const QByteArray picture = Bytes(In("b.svg"));
    if (c.hasFile) {
        // The free function writes the engine's drawing without the controller knowing; it is Open
        // that makes a.skrivel the drawing's file.
        SaveDrawingToFile(In("a.skrivel"), engine);
        document->Open(In("a.skrivel"));
    }
    const QByteArray own = Bytes(In("a.skrivel"));
    // Both the picture save and Open leave the drawing unmodified, so this stroke is what makes
    // MayDiscard ask.
    Stroke(60);
    ASSERT_TRUE(document->Modified());
    answer = c.answer;
    confirmName = c.confirmName;

    EXPECT_EQ(document->MayDiscard(c.leaving), c.goesOn);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].toStdString(), c.question);
    // An ASSERT, because the lines below index the first entry and must not run on an empty list.
    ASSERT_EQ(offeredNames.size(), c.asksName ? 1 : 0);
    if (c.asksName) {
        // The folder comes from b.svg, but its name does not: the offer is drawing.skrivel and not
        // b.skrivel.
        EXPECT_EQ(offeredNames[0], In("drawing.skrivel"))
            << "a new drawing file in the folder the drawing was saved to";
        // FilterIndex counts from one while the format's value counts from zero, hence the added
        // 1.
        EXPECT_EQ(offeredTypes[0], int(TSaveFormat::Drawing) + 1);
    }
    EXPECT_EQ(Bytes(In("b.svg")), picture) << "the picture is never written over";
    switch (c.written) {
    case Written::Nothing:
        // In the rows without a file both sides are empty, which shows that nothing was put into
        // a.skrivel either.
        EXPECT_EQ(Bytes(In("a.skrivel")), own);
        EXPECT_FALSE(QFile::exists(In("drawing.skrivel")));
        break;
    case Written::OwnFile:
        EXPECT_EQ(StrokesIn(In("a.skrivel")), 2);
        EXPECT_EQ(document->FileName(), In("a.skrivel"));
        break;
    case Written::NewFile:
        EXPECT_EQ(StrokesIn(In("drawing.skrivel")), 2);
        EXPECT_EQ(document->FileName(), In("drawing.skrivel")) << "now the drawing's own";
        break;
    }
    // Discard clears Modified as well, although it writes nothing, so a second MayDiscard would
    // not ask again. After Cancel or a cancelled name the drawing is still modified.
    EXPECT_EQ(document->Modified(), !c.goesOn) << "asked once";
}

INSTANTIATE_TEST_SUITE_P(Cases, LeaveQuestion, ::testing::ValuesIn(kLeaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A drawing without a file counts as saved once a picture of it is written. With a file of its own
// it does not, as APictureOfADrawingWithAFileLeavesItsChangesUnsaved shows.
TEST_F(Document, WithNothingUnsavedNothingIsAsked) {
    EXPECT_TRUE(document->MayDiscard(TLeaving::Closing));
    Stroke(10);
    document->Write(In("b.png"), TSaveFormat::Png);
    EXPECT_TRUE(document->MayDiscard(TLeaving::Opening));
    EXPECT_TRUE(questions.isEmpty());
}

// ---- which saves give the drawing a file ----

struct FileCase {
    const char* name;
    TSaveFormat format;
    const char* file;
    bool givesAFile;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

const FileCase kFileCases[] = {
    {"ABitmapDoesNot", TSaveFormat::Bitmap, "p.bmp", false},
    {"APngDoesNot", TSaveFormat::Png, "p.png", false},
    {"AnSvgDoesNot", TSaveFormat::Svg, "p.svg", false},
    {"ADrawingFileDoes", TSaveFormat::Drawing, "p.skrivel", true},
};

class SavedAs : public Document, public ::testing::WithParamInterface<FileCase> {};

TEST_P(SavedAs, GivesTheDrawingAFileOnlyWhenItIsADrawingFile) {
    const FileCase& c = GetParam();
    Stroke(10);
    document->Write(In(c.file), c.format);
    EXPECT_FALSE(document->Modified());
    EXPECT_EQ(document->HasFile(), c.givesAFile);
    Stroke(60);
    // Used only if the name dialog comes up, so in the drawing file row it has no effect and Save
    // writes back to p.skrivel.
    typed = In("typed.skrivel");
    ASSERT_TRUE(document->Save());
    EXPECT_EQ(offeredNames.size(), c.givesAFile ? 0 : 1) << "a name is asked only without a file";
    EXPECT_EQ(StrokesIn(c.givesAFile ? In(c.file) : typed), 2);
    EXPECT_FALSE(document->Modified());
}

// Instantiates the whole suite, so the SavedAs test further down runs over these four rows too.
INSTANTIATE_TEST_SUITE_P(Cases, SavedAs, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Document, AnOpenedDrawingHasItsFileAndARestoredOneHasNone) {
    Stroke(10);
    SaveDrawingToFile(In("a.skrivel"), engine);
    // Taken before Open replaces the engine's drawing, to play the part of the recovered one
    // below.
    const TDrawingDocument saved = engine.Document();
    document->Open(In("a.skrivel"));
    EXPECT_EQ(document->FileName(), In("a.skrivel"));
    EXPECT_FALSE(document->Modified()) << "an opened drawing is its file's";
    EXPECT_EQ(shown.size(), 1u) << "its settings are shown";

    document->OpenRestored(saved);
    EXPECT_FALSE(document->HasFile());
    EXPECT_TRUE(document->Modified()) << "a restored drawing is saved nowhere yet";
    EXPECT_EQ(shown.size(), 2u);
}

// For a picture row a.skrivel stays the drawing's file with one stroke, and saving on the question
// brings it to two. In the drawing file row the second Write moves the drawing to p.skrivel, so
// nothing is left unsaved and MayDiscard goes on without asking.
TEST_P(SavedAs, APictureOfADrawingWithAFileLeavesItsChangesUnsaved) {
    const FileCase& c = GetParam();
    Stroke(10);
    document->Write(In("a.skrivel"), TSaveFormat::Drawing);
    Stroke(60);
    document->Write(In(c.file), c.format);
    // Only the drawing's own file keeps the new stroke: the question must still offer it.
    EXPECT_EQ(document->Modified(), !c.givesAFile);
    answer = kSave;
    EXPECT_TRUE(document->MayDiscard(TLeaving::Closing));
    EXPECT_EQ(questions.size(), c.givesAFile ? 0 : 1);
    EXPECT_EQ(StrokesIn(c.givesAFile ? In(c.file) : In("a.skrivel")), 2);
}

TEST_F(Document, AFileThatCannotBeReadChangesNothing) {
    Stroke(10);
    SaveDrawingToFile(In("a.skrivel"), engine);
    document->Open(In("a.skrivel"));
    QFile bad(In("bad.skrivel"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a drawing");
    // Closing flushes the buffered bytes, so Open below really reads this text and not an empty
    // file.
    bad.close();
    EXPECT_THROW(document->Open(In("bad.skrivel")), EDrawingFileError);
    EXPECT_EQ(document->FileName(), In("a.skrivel"));
    EXPECT_EQ(engine.StrokeCount(), 1);
}

TEST_F(Document, SaveAsOffersTheDrawingsOwnFileOrANameNotTakenYet) {
    Stroke(10);
    document->Write(In("b.bmp"), TSaveFormat::Bitmap);
    // Empty files are enough, since a name counts as taken as soon as a file exists. With the
    // plain name and -2 gone, the next one offered is -3.
    for (const char* taken : {"drawing.skrivel", "drawing-2.skrivel"}) {
        QFile f(In(taken));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(document->NewFileName(), In("drawing-3.skrivel"));
    // Cancelling both dialogs keeps the offers from writing anything or changing the drawing's
    // file between the two.
    confirmName = false;
    EXPECT_FALSE(document->SaveAsNew());
    document->Write(In("a.skrivel"), TSaveFormat::Drawing);
    EXPECT_FALSE(document->SaveAsNew());
    // The second offer is a.skrivel although it exists: numbering around taken names applies only
    // to a drawing without a file.
    EXPECT_EQ(offeredNames, QStringList({In("drawing-3.skrivel"), In("a.skrivel")}));
    EXPECT_EQ(offeredTypes,
              QList<int>({int(TSaveFormat::Drawing) + 1, int(TSaveFormat::Drawing) + 1}));
}

// A large drawing, its strokes as bits, its picture and its Undo and Redo.
struct TLargeState {
    // Coordinates are kept as bit patterns because comparing doubles would treat 0.0 and -0.0 as
    // equal; the drawing must come back bit for bit.
    std::vector<std::uint64_t> Bits;
    QImage Picture;
    bool CanUndo, CanRedo;
    // Compared as well, so bringing the old drawing back must not count as a change to it.
    std::uint64_t Revision;
    bool operator==(const TLargeState&) const = default;
};
TLargeState StateOf(const TDrawingEngine& engine, const TCanvas& canvas) {
    // The picture is copied deeply, so that later painting on the canvas cannot alter the
    // snapshot.
    TLargeState state{
        {}, canvas.Image().copy(), engine.CanUndo(), engine.CanRedo(), engine.Revision()};
    for (std::int32_t s = 0; s < engine.StrokeCount(); ++s) {
        state.Bits.push_back(std::uint64_t(engine.Stroke(s).PenWidth));
        for (std::size_t c = 0; c < engine.Stroke(s).Points.ChunkCount(); ++c)
            for (const TOffset& p : engine.Stroke(s).Points.Chunk(c)) {
                state.Bits.push_back(std::bit_cast<std::uint64_t>(p.X));
                state.Bits.push_back(std::bit_cast<std::uint64_t>(p.Y));
            }
    }
    return state;
}

enum class TOpenEnd { Damaged, Cancelled, Opened };

const char* NameOf(TOpenEnd end) {
    return end == TOpenEnd::Damaged     ? "Damaged"
           : end == TOpenEnd::Cancelled ? "Cancelled"
                                        : "Opened";
}
void PrintTo(TOpenEnd end, std::ostream* os) {
    *os << NameOf(end);
}

class LargeDrawingOpen : public Document, public ::testing::WithParamInterface<TOpenEnd> {};

// Opening over a drawing too large to hold twice: while the new one is read and built, the old
// one's strokes have left memory for the store; a damaged file or Cancel brings it back exactly,
// with its picture and its Undo and Redo, and an open that goes through lets it go.
TEST_P(LargeDrawingOpen, ParksTheDrawingOpenAndBringsItBackWhenTheNewOneDoesNotOpen) {
    // Set before the large drawing is opened, so the store is in place by the time its strokes
    // have to leave memory.
    engine.SetStrokeStore(std::make_shared<TStrokeFileStore>(dir.filePath("state")));
    {
        TDrawingDocument doc;
        doc.Width = 200;
        doc.Height = 100;
        doc.CentreX = 100;
        doc.CentreY = 50;
        for (int s = 0; s < 3; ++s) {
            TStrokeRecord& stroke = doc.Strokes.emplace_back();
            stroke.Color = TColor(0x204060 * (s + 1));
            stroke.PenWidth = s + 1;
            // X runs from -16 to 16 and Y from -22 to 22. Many of the thirds have no exact binary
            // form, so any rounding on the way to the store and back would show in the bits. Three
            // strokes of 400,000 points at two 8-byte coordinates make 19.2 million bytes.
            for (int i = 0; i < 400'000; ++i)
                stroke.Points.push_back({i % 97 / 3.0 - 16, (i * 7) % 89 * 0.5 - 22});
        }
        engine.OpenDocument(std::move(doc));
    }
    Stroke(10);
    Stroke(60);
    // One stroke is left to undo and one to redo, so both flags are true in the snapshot and
    // losing either is noticed.
    engine.Undo();
    // Guards the test itself: a drawing below this size would not exercise the parking.
    ASSERT_GE(engine.StoredBytes(), TDrawingHistory::kStoreBytes);
    const TLargeState before = StateOf(engine, *canvas);

    // A small drawing to open, or a damaged one.
    const QString file = In("new.skrivel");
    {
        TDrawingDocument small;
        small.Width = 200;
        small.Height = 100;
        small.CentreX = 100;
        small.CentreY = 50;
        small.Strokes.push_back({clRed, 2, {{1, 2}, {30, -20}}});
        SaveDrawingToFile(file, small);
    }
    // The bytes are read before the file is opened for writing, which empties it; only the first
    // half goes back.
    if (GetParam() == TOpenEnd::Damaged) {
        const QByteArray bytes = Bytes(file);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.left(bytes.size() / 2));
    }

    TDocumentController::THost host;
    host.Ask = [](const QString&) { return QMessageBox::Discard; };
    host.AskName = [](TSaveDialog&) { return false; };
    host.ShowSettings = [](const TDrawSettings&) {};
    // A negative delay is below any elapsed time, so even this small drawing brings up the
    // progress dialog.
    host.ProgressAfter = [] { return -1.0; };
    std::size_t heldWhileOpening = 0;
    bool progressSeen = false;
    // Called while the new drawing is being opened, which is the moment to measure what the engine
    // still holds. False stands for Cancel; otherwise it polls until the work, done on another
    // thread, has finished.
    host.ShowProgress = [&](TProgressDialog& dialog) {
        progressSeen = true;
        heldWhileOpening = engine.StoredBytes();
        if (GetParam() == TOpenEnd::Cancelled) return false;
        while (!dialog.Finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    };
    // A second controller over the same engine and canvas, with its own host. It has opened
    // nothing yet, so its file name must still be empty after a failed open.
    TDocumentController controller(engine, canvas, std::move(host));
    switch (GetParam()) {
    case TOpenEnd::Damaged:
        EXPECT_THROW(controller.Open(file), EDrawingFileError);
        break;
    case TOpenEnd::Cancelled:
        // Cancel is an ordinary false, whereas a damaged file throws.
        EXPECT_FALSE(controller.Open(file));
        break;
    case TOpenEnd::Opened:
        EXPECT_TRUE(controller.Open(file));
        break;
    }
    if (GetParam() == TOpenEnd::Opened) {
        EXPECT_EQ(engine.StrokeCount(), 1);
        EXPECT_FALSE(engine.CanRedo()) << "Redo belonged to the old drawing";
    } else {
        EXPECT_TRUE(StateOf(engine, *canvas) == before) << "the old drawing as it was";
        EXPECT_EQ(controller.FileName(), QString());
    }
    if (GetParam() != TOpenEnd::Damaged) {
        ASSERT_TRUE(progressSeen);
        // The limit is 1 MiB, far below the 19.2 million bytes of coordinates in the old drawing,
        // so it can hold only if those strokes are out of memory.
        EXPECT_LT(heldWhileOpening, std::size_t(1) << 20)
            << "the old strokes left memory while the new drawing was built";
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, LargeDrawingOpen,
                         ::testing::Values(TOpenEnd::Damaged, TOpenEnd::Cancelled,
                                           TOpenEnd::Opened),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

} // namespace
} // namespace skrivel

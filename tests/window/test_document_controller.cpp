// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TDocumentController.h"
#include "drawing/TDrawingEngine.h"
#include "output/DrawingFile.h"
#include "raster/TCanvas.h"
#include "widgets/TSaveDialog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace skrivel {
namespace {

using TLeaving = TDocumentController::TLeaving;

QByteArray Bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The controller over a drawing of its own, with no window: the test answers the question and
// the dialog.
class Document : public ::testing::Test {
protected:
    Document() {
        engine.CanvasResized(200, 100);
        TDocumentController::THost host;
        host.Ask = [this](const QString& question) {
            questions << question;
            return answer;
        };
        host.AskName = [this](TSaveDialog& dialog) {
            offeredNames << dialog.FileName;
            offeredTypes << dialog.FilterIndex;
            // Confirmed as offered, or under the name the test types.
            if (!typed.isEmpty()) dialog.FileName = typed;
            return confirmName;
        };
        host.ShowSettings = [this](const TDrawSettings& settings) { shown.push_back(settings); };
        document = std::make_unique<TDocumentController>(engine, canvas, std::move(host));
    }
    void Stroke(int x) {
        engine.BeginStroke(x, 10);
        engine.AddPoint(x + 50, 90);
        engine.EndStroke();
    }
    QString In(const char* name) const { return dir.filePath(QLatin1String(name)); }
    int StrokesIn(const QString& file) { return int(LoadDrawingFromFile(file).Strokes.size()); }

    QTemporaryDir dir;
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
    bool hasFile;
    TLeaving leaving;
    QMessageBox::StandardButton answer;
    bool confirmName;
    const char* question;
    bool goesOn;
    bool asksName;
    Written written;
};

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

TEST_P(LeaveQuestion, NamesTheActionAndTheDrawingAndSavesToTheDrawingsOwnFile) {
    const LeaveCase& c = GetParam();
    // A picture saved first: its name must not become the drawing's.
    Stroke(10);
    document->Write(In("b.svg"), TSaveFormat::Svg);
    const QByteArray picture = Bytes(In("b.svg"));
    if (c.hasFile) {
        SaveDrawingToFile(In("a.skrivel"), engine);
        document->Open(In("a.skrivel"));
    }
    const QByteArray own = Bytes(In("a.skrivel"));
    Stroke(60);
    ASSERT_TRUE(document->Modified());
    answer = c.answer;
    confirmName = c.confirmName;

    EXPECT_EQ(document->MayDiscard(c.leaving), c.goesOn);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].toStdString(), c.question);
    ASSERT_EQ(offeredNames.size(), c.asksName ? 1 : 0);
    if (c.asksName) {
        EXPECT_EQ(offeredNames[0], In("drawing.skrivel"))
            << "a new drawing file in the folder the drawing was saved to";
        EXPECT_EQ(offeredTypes[0], int(TSaveFormat::Drawing) + 1);
    }
    EXPECT_EQ(Bytes(In("b.svg")), picture) << "the picture is never written over";
    switch (c.written) {
    case Written::Nothing:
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
    EXPECT_EQ(document->Modified(), !c.goesOn) << "asked once";
}

INSTANTIATE_TEST_SUITE_P(Cases, LeaveQuestion, ::testing::ValuesIn(kLeaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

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
    typed = In("typed.skrivel");
    ASSERT_TRUE(document->Save());
    EXPECT_EQ(offeredNames.size(), c.givesAFile ? 0 : 1) << "a name is asked only without a file";
    EXPECT_EQ(StrokesIn(c.givesAFile ? In(c.file) : typed), 2);
    EXPECT_FALSE(document->Modified());
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedAs, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Document, AnOpenedDrawingHasItsFileAndARestoredOneHasNone) {
    Stroke(10);
    SaveDrawingToFile(In("a.skrivel"), engine);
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
    bad.close();
    EXPECT_THROW(document->Open(In("bad.skrivel")), EDrawingFileError);
    EXPECT_EQ(document->FileName(), In("a.skrivel"));
    EXPECT_EQ(engine.StrokeCount(), 1);
}

TEST_F(Document, SaveAsOffersTheDrawingsOwnFileOrANameNotTakenYet) {
    Stroke(10);
    document->Write(In("b.bmp"), TSaveFormat::Bitmap);
    for (const char* taken : {"drawing.skrivel", "drawing-2.skrivel"}) {
        QFile f(In(taken));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(document->NewFileName(), In("drawing-3.skrivel"));
    confirmName = false;
    EXPECT_FALSE(document->SaveAsNew());
    document->Write(In("a.skrivel"), TSaveFormat::Drawing);
    EXPECT_FALSE(document->SaveAsNew());
    EXPECT_EQ(offeredNames, QStringList({In("drawing-3.skrivel"), In("a.skrivel")}));
    EXPECT_EQ(offeredTypes,
              QList<int>({int(TSaveFormat::Drawing) + 1, int(TSaveFormat::Drawing) + 1}));
}

} // namespace
} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"
#include "output/DrawingFile.h"
#include "output/SaveFormat.h"
#include "testkit/window/TModalWatch.h"
#include "testkit/window/TWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace skrivel {
namespace {

// What the window holds when it is asked to close.
enum class Drawing { Fresh, Drawn, Filled, SavedSinceDrawn, DrawnAfterSave, UndoneAfterSave };
// How it is asked.
enum class Closing { CloseButton, CtrlQ, SessionEnd };
// What the user does with the question, and with the Save dialog after Save.
enum class Reply { None, SaveAndName, SaveThenCancelDialog, Discard, Cancel, Enter, Escape };

// One row of the closing test: the first three values after the name set the scene, the last three
// are the outcome to check. asks counts one question box, closes means the window is hidden
// afterwards, and saves means the file at the test's path exists afterwards.
struct CloseCase {
    const char* name;
    Drawing drawing;
    Closing closing;
    Reply reply;
    bool asks;
    bool closes;
    bool saves;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

// The three flags stand in the order asks, closes, saves. EnterSaves expects neither a close nor a
// file: Enter picks Save, the test then rejects the Save dialog that follows, and that cancels the
// close just as in CancellingTheSaveDialogCancelsTheClose. Had Enter picked Discard, the window
// would have closed and the row would fail.
const CloseCase kCloseCases[] = {
    {"FreshWindowClosesWithoutAsking", Drawing::Fresh, Closing::CloseButton, Reply::None, false,
     true, false},
    {"DrawnAsksAndCancelKeepsTheWindow", Drawing::Drawn, Closing::CloseButton, Reply::Cancel, true,
     false, false},
    {"DiscardCloses", Drawing::Drawn, Closing::CloseButton, Reply::Discard, true, true, false},
    {"SaveSavesThenCloses", Drawing::Drawn, Closing::CloseButton, Reply::SaveAndName, true, true,
     true},
    {"CancellingTheSaveDialogCancelsTheClose", Drawing::Drawn, Closing::CloseButton,
     Reply::SaveThenCancelDialog, true, false, false},
    {"EnterSaves", Drawing::Drawn, Closing::CloseButton, Reply::Enter, true, false, false},
    {"EscapeCancels", Drawing::Drawn, Closing::CloseButton, Reply::Escape, true, false, false},
    {"AFillIsAChange", Drawing::Filled, Closing::CloseButton, Reply::Discard, true, true, false},
    {"SavedSinceTheLastChangeClosesWithoutAsking", Drawing::SavedSinceDrawn, Closing::CloseButton,
     Reply::None, false, true, false},
    {"AStrokeAfterTheSaveAsks", Drawing::DrawnAfterSave, Closing::CloseButton, Reply::Discard, true,
     true, false},
    {"AnUndoAfterTheSaveAsks", Drawing::UndoneAfterSave, Closing::CloseButton, Reply::Cancel, true,
     false, false},
    {"CtrlQAsksAsTheCloseButtonDoes", Drawing::Drawn, Closing::CtrlQ, Reply::Cancel, true, false,
     false},
    {"CtrlQDiscardCloses", Drawing::Drawn, Closing::CtrlQ, Reply::Discard, true, true, false},
    {"SessionEndAsksAndCancelStopsIt", Drawing::Drawn, Closing::SessionEnd, Reply::Cancel, true,
     false, false},
    {"SessionEndDiscardLetsItEndAndTheCloseAsksNoMore", Drawing::Drawn, Closing::SessionEnd,
     Reply::Discard, true, true, false},
};

class CloseQuestion : public ::testing::TestWithParam<CloseCase> {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the body may rely on a shown
    // window.
    void SetUp() override { ASSERT_TRUE(form.Show()); }

    void Stroke() { form.Drag({{40, 40}, {120, 60}, {150, 140}}); }
    // The answer is queued before the click, because the dialog may run its own event loop inside
    // the click and has to find its answer waiting.
    void Save(TModalWatch& watch) {
        NameInSaveDialog(watch);
        QTest::mouseClick(form->SaveBtn, Qt::LeftButton);
        TWindowFixture::Settle();
    }
    // Queues an answer for the next modal, which has to be a file dialog. The children are looked
    // up by the object names Qt gives them inside its own file dialog, so this needs that dialog
    // and not the platform's native one. Each use overwrites savedType, so it holds the type shown
    // by the latest dialog.
    void NameInSaveDialog(TModalWatch& watch) {
        watch.Next([this](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            savedType = dialog->selectedNameFilter();
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                ->button(QDialogButtonBox::Save)
                ->click();
        });
    }

    TWindowFixture form;
    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it.
    const QString path = dir.filePath(QStringLiteral("drawing.bmp"));
    QString savedType;
};

// Brings the drawing into the row's state, queues the answers, asks the window to close in the
// row's way and then compares. The answers are used up in the order they were queued, so the
// question's comes before the Save dialog's.
TEST_P(CloseQuestion, AsksOnlyWithUnsavedChangesAndDoesWhatTheAnswerSays) {
    const CloseCase& c = GetParam();
    TModalWatch watch(/*rejectOthers=*/true);
    switch (c.drawing) {
    case Drawing::Fresh:
        break;
    case Drawing::Drawn:
        Stroke();
        break;
    case Drawing::Filled:
        // The fill is the one change here, with no stroke before it, so the row shows that a fill
        // by itself counts as unsaved work.
        form.Click(Qt::RightButton, {100, 100});
        break;
    case Drawing::SavedSinceDrawn:
        Stroke();
        Save(watch);
        break;
    case Drawing::DrawnAfterSave:
        Stroke();
        Save(watch);
        Stroke();
        break;
    case Drawing::UndoneAfterSave:
        // Two strokes, so that the undo after the save still leaves one: the drawing is not empty,
        // yet it differs from what was saved.
        Stroke();
        Stroke();
        Save(watch);
        QTest::mouseClick(form->UndoBtn, Qt::LeftButton);
        break;
    }
    // The preparation may have saved to this path already. With that file gone, its existence at
    // the end tells of a save made while closing and of nothing earlier.
    QFile::remove(path);
    const int strokes = form->Engine().StrokeCount();

    QStringList questions;
    QString defaultButton, escapeButton;
    // Runs while the window is closing, if a question comes up at all. A failed ASSERT in here
    // leaves just this handler, not the test, so the checks further down still run.
    watch.Next([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        questions << box->text();
        // The button texts are copied while the box is open, because the checks come after it has
        // been dismissed.
        defaultButton = box->defaultButton()->text();
        escapeButton = box->escapeButton()->text();
        const auto click = [box](QMessageBox::StandardButton b) { box->button(b)->click(); };
        switch (c.reply) {
        // Used by the rows that expect no question, so there is nothing to press.
        case Reply::None:
            break;
        case Reply::SaveAndName:
        case Reply::SaveThenCancelDialog:
            click(QMessageBox::Save);
            break;
        case Reply::Discard:
            click(QMessageBox::Discard);
            break;
        case Reply::Cancel:
            click(QMessageBox::Cancel);
            break;
        case Reply::Enter:
            // The key goes to the box itself and not to a button, so it is the box's default
            // button that responds. Escape below tests the escape button in the same way.
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Reply::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        }
    });
    if (c.reply == Reply::SaveAndName) NameInSaveDialog(watch);
    // Enter belongs here too: it chooses Save, which brings up the Save dialog, and that needs an
    // answer of its own.
    if (c.reply == Reply::SaveThenCancelDialog || c.reply == Reply::Enter)
        watch.Next([](QWidget* modal) {
            ASSERT_NE(qobject_cast<QFileDialog*>(modal), nullptr);
            qobject_cast<QDialog*>(modal)->reject();
        });

    switch (c.closing) {
    case Closing::CloseButton:
        form->close();
        break;
    case Closing::CtrlQ:
        // focusWidget() is null when no widget of the application has the keyboard focus; the form
        // then receives the shortcut instead.
        QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : &form.Form(),
                           QKeySequence(Qt::CTRL | Qt::Key_Q));
        break;
    case Closing::SessionEnd:
        // When the session may end, the window is closed as well. Discard has already been given
        // by then, so the close must not ask again: the count of questions below has to stay at 1.
        if (form->SessionEnding(/*mayAsk=*/true)) form->close();
        break;
    }
    TWindowFixture::Settle();

    EXPECT_EQ(questions.size(), c.asks ? 1 : 0) << "asked once, or not at all";
    if (c.asks) {
        // value(0) gives an empty string when no question came, so a missing question shows up as
        // a failed comparison and not as an index out of range.
        EXPECT_EQ(questions.value(0),
                  QStringLiteral("Save changes to the new drawing before closing?"));
        // The expected text is read from a fresh box with the same standard button, so the check
        // holds whatever wording the style or translation gives to Save. The same goes for Cancel
        // below.
        EXPECT_EQ(defaultButton, QMessageBox(QMessageBox::Question, {}, {}, QMessageBox::Save)
                                     .button(QMessageBox::Save)
                                     ->text());
        EXPECT_EQ(escapeButton, QMessageBox(QMessageBox::Question, {}, {}, QMessageBox::Cancel)
                                    .button(QMessageBox::Cancel)
                                    ->text());
    }
    // No row with SaveAndName saves during its preparation, so savedType was set by the dialog
    // that followed the question.
    if (c.reply == Reply::SaveAndName) {
        EXPECT_TRUE(savedType.startsWith(QLatin1String("Skrivel drawing")))
            << savedType.toStdString();
    }
    EXPECT_EQ(form->isVisible(), !c.closes);
    EXPECT_EQ(QFile::exists(path), c.saves);
    // Closing hides the window but the fixture still owns it, so the engine can be read even in
    // the rows that close.
    EXPECT_EQ(form->Engine().StrokeCount(), strokes) << "the drawing is kept as it was";
    EXPECT_TRUE(watch.OtherDialogs.isEmpty()) << watch.OtherDialogs.join(", ").toStdString();
    // A box answered through Next does not appear in Texts, so text here means a message that the
    // row did not expect.
    EXPECT_TRUE(watch.Texts.isEmpty()) << watch.Texts.join(" | ").toStdString();
}

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CloseQuestion, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The stroke is unsaved, yet with mayAsk false the answer must be true at once. No reply is
// queued, so a dialog that did appear would be recorded by the watch and fail the test.
TEST(CloseQuestionSession, WithoutLeaveToAskTheSessionEndsWithoutAQuestion) {
    TWindowFixture form;
    ASSERT_TRUE(form.Show());
    form.Drag({{40, 40}, {120, 60}});
    TModalWatch watch(/*rejectOthers=*/true);
    EXPECT_TRUE(form->SessionEnding(/*mayAsk=*/false));
    EXPECT_TRUE(watch.Texts.isEmpty());
    EXPECT_TRUE(watch.OtherDialogs.isEmpty());
}

// Two answers are queued, Save for the question and then a file name that cannot be created. The
// error message that follows has no queued answer, so the watch records its text, and the failed
// save must stop the close.
TEST(CloseQuestionSave, AFailedSaveReportsAndKeepsTheWindow) {
    TWindowFixture form;
    ASSERT_TRUE(form.Show());
    form.Drag({{40, 40}, {120, 60}});
    TModalWatch watch(/*rejectOthers=*/true);
    watch.Next([](QWidget* modal) {
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Save)->click();
    });
    watch.Next([](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Nothing can be created at this path under /proc, even with root's rights, so the save
        // fails wherever the test runs on Linux.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("/proc/no-such-folder/drawing.bmp"));
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Save)
            ->click();
    });
    form->close();
    TWindowFixture::Settle();
    EXPECT_TRUE(form->isVisible());
    // Fatal on purpose: the next check indexes the first text.
    ASSERT_EQ(watch.Texts.size(), 1);
    EXPECT_TRUE(watch.Texts[0].startsWith(QStringLiteral("Cannot create file")))
        << watch.Texts[0].toStdString();
}

TEST(CloseQuestionOpen, OpeningAnotherDrawingAsksFirst) {
    TWindowFixture form;
    ASSERT_TRUE(form.Show());
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.skrivel"));
    TDrawingDocument doc = form->Engine().Document();
    // The picture was taken before the strokes below were added, so it is dropped.
    doc.Picture = {};
    // The file gets two strokes while the window holds one, so the stroke count tells which
    // drawing is showing: 1 after Cancel, 2 after Discard.
    doc.Strokes.push_back({clRed, 3, {{0, 0}, {30, 40}}});
    doc.Strokes.push_back({clBlue, 2, {{-10, 5}, {20, -40}}});
    SaveDrawingToFile(other, doc);
    form.Drag({{40, 40}, {120, 60}});

    TModalWatch watch(/*rejectOthers=*/true);
    const auto answer = [&](QMessageBox::StandardButton button) {
        // button is captured by value, since the handler runs after answer() has returned and its
        // parameter is gone.
        watch.Next([button](QWidget* modal) {
            qobject_cast<QMessageBox*>(modal)->button(button)->click();
        });
    };
    answer(QMessageBox::Cancel);
    form->OpenDrawing(other);
    EXPECT_EQ(form->Engine().StrokeCount(), 1) << "Cancel keeps the drawing";
    answer(QMessageBox::Discard);
    form->OpenDrawing(other);
    EXPECT_EQ(form->Engine().StrokeCount(), 2);
    EXPECT_FALSE(form->Modified()) << "an opened drawing is its file's";
    EXPECT_TRUE(watch.Texts.isEmpty());
    EXPECT_TRUE(watch.OtherDialogs.isEmpty());
}

// ---- a drawing with a file of its own, and one without ----

enum class Leaving { Closing, Opening };

// One way of leaving a changed drawing. hasFile decides whether it was opened from a.skrivel or is
// new, which changes both the wording of the question and whether Save has to ask for a name.
struct LeaveCase {
    const char* name;
    bool hasFile;
    Leaving leaving;
    QMessageBox::StandardButton answer;
    const char* question;
    // Whether the name asked for after Save is cancelled.
    bool nameCancelled = false;
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.name;
}

const LeaveCase kLeaveCases[] = {
    {"OpenedCloseSave", true, Leaving::Closing, QMessageBox::Save,
     "Save changes to \"a.skrivel\" before closing?"},
    {"OpenedCloseDiscard", true, Leaving::Closing, QMessageBox::Discard,
     "Save changes to \"a.skrivel\" before closing?"},
    {"OpenedCloseCancel", true, Leaving::Closing, QMessageBox::Cancel,
     "Save changes to \"a.skrivel\" before closing?"},
    {"OpenedOpenSave", true, Leaving::Opening, QMessageBox::Save,
     "Save changes to \"a.skrivel\" before opening another drawing?"},
    {"OpenedOpenDiscard", true, Leaving::Opening, QMessageBox::Discard,
     "Save changes to \"a.skrivel\" before opening another drawing?"},
    {"OpenedOpenCancel", true, Leaving::Opening, QMessageBox::Cancel,
     "Save changes to \"a.skrivel\" before opening another drawing?"},
    {"NewCloseSave", false, Leaving::Closing, QMessageBox::Save,
     "Save changes to the new drawing before closing?"},
    {"NewCloseDiscard", false, Leaving::Closing, QMessageBox::Discard,
     "Save changes to the new drawing before closing?"},
    {"NewCloseCancel", false, Leaving::Closing, QMessageBox::Cancel,
     "Save changes to the new drawing before closing?"},
    {"NewOpenSave", false, Leaving::Opening, QMessageBox::Save,
     "Save changes to the new drawing before opening another drawing?"},
    {"NewCloseSaveThenCancelTheName", false, Leaving::Closing, QMessageBox::Save,
     "Save changes to the new drawing before closing?", true},
    {"NewOpenSaveThenCancelTheName", false, Leaving::Opening, QMessageBox::Save,
     "Save changes to the new drawing before opening another drawing?", true},
    {"NewOpenDiscard", false, Leaving::Opening, QMessageBox::Discard,
     "Save changes to the new drawing before opening another drawing?"},
    {"NewOpenCancel", false, Leaving::Opening, QMessageBox::Cancel,
     "Save changes to the new drawing before opening another drawing?"},
};

// A file that cannot be opened gives the same empty result as an empty one, so a caller that
// compares contents must first make sure they are not empty.
QByteArray Bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives -1 when the file is missing or is not a readable drawing, which keeps that apart from a
// drawing with 0 strokes.
int StrokesIn(const QString& file) {
    try {
        return int(LoadDrawingFromFile(file).Strokes.size());
    } catch (const EDrawingFileError&) {
        return -1;
    }
}

// The type the Save dialog selects and the name it offers, typing `name` and saving if given,
// else cancelling.
struct Offer {
    QString type;
    QString name;
};
// The handler runs later, inside the dialog. It holds offer by reference, so the caller's object
// must still exist then, and name by value, because the default argument is a temporary.
void AnswerSaveDialog(TModalWatch& watch, Offer& offer, const QString& name = {}) {
    watch.Next([&offer, name](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        offer.type = dialog->selectedNameFilter();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Read before the folder is changed below, so this is the dialog's own proposal as a full
        // path.
        offer.name = dialog->directory().filePath(edit->text());
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed as the user types, in the folder of the name. Typing in the focused box drops
        // the offered file from the list's selection; here the box may not have the focus.
        dialog->setDirectory(QFileInfo(name).absolutePath());
        dialog->findChild<QListView*>(QStringLiteral("listView"))->clearSelection();
        edit->clear();
        QTest::keyClicks(edit, QFileInfo(name).fileName());
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Save)
            ->click();
    });
}

class LeaveQuestionInTheWindow : public ::testing::TestWithParam<LeaveCase> {};

// Every row first exports a picture, then makes an unsaved change, answers the question and
// follows what happens to four files: the drawing's own, the newly named one, the export and the
// one to open. At the end the Save button's dialog must be as the export left it.
TEST_P(LeaveQuestionInTheWindow, SavesTheDrawingToItsOwnFileAndLeavesTheSaveButtonAsItWas) {
    const LeaveCase& c = GetParam();
    TWindowFixture form;
    ASSERT_TRUE(form.Show());
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.skrivel"));
    const QString picture = dir.filePath(QStringLiteral("b.svg"));
    const QString other = dir.filePath(QStringLiteral("other.skrivel"));
    TModalWatch watch(/*rejectOthers=*/true);

    // The last export's name is the one the Save button remembers.
    form.Drag({{40, 40}, {120, 60}});
    Offer first;
    AnswerSaveDialog(watch, first, picture);
    QTest::mouseClick(form->SaveBtn, Qt::LeftButton);
    TWindowFixture::Settle();
    const QByteArray pictureBytes = Bytes(picture);
    // Without this, a failed export would make the later comparison of the picture's bytes pass
    // with two empty arrays.
    ASSERT_FALSE(pictureBytes.isEmpty());
    if (c.hasFile) {
        SaveDrawingToFile(a, form->Engine());
        // No answer is queued for this open: the drawing has just been exported through the Save
        // button, so it does not count as changed and no question is expected.
        form->OpenDrawing(a);
    }
    TDrawingDocument doc = form->Engine().Document();
    doc.Picture = {};
    // Exactly one stroke, against two in the window after the next drag, so the count shows
    // whether the other drawing was opened.
    doc.Strokes = {{clRed, 3, {{0, 0}, {30, 40}}}};
    SaveDrawingToFile(other, doc);
    form.Drag({{60, 200}, {200, 180}});
    // Comes to 2 in either kind of row: the first stroke, kept directly or read back from
    // a.skrivel, and the one just drawn.
    const int strokes = form->Engine().StrokeCount();

    QString question;
    watch.Next([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        question = box->text();
        box->button(c.answer)->click();
    });
    // A drawing with a file of its own is saved there without asking for a name.
    const bool asksName = c.answer == QMessageBox::Save && !c.hasFile;
    const QString named = dir.filePath(QStringLiteral("named.skrivel"));
    Offer offer;
    // An empty name makes AnswerSaveDialog reject the dialog.
    if (asksName) AnswerSaveDialog(watch, offer, c.nameCancelled ? QString() : named);
    if (c.leaving == Leaving::Opening)
        form->OpenDrawing(other);
    else
        form->close();
    TWindowFixture::Settle();

    EXPECT_EQ(question.toStdString(), c.question);
    // Leaving is called off by Cancel and equally by cancelling the name after Save.
    const bool goesOn = c.answer != QMessageBox::Cancel && !c.nameCancelled;
    EXPECT_EQ(form->isVisible(), !(goesOn && c.leaving == Leaving::Closing));
    if (c.leaving == Leaving::Opening) {
        EXPECT_EQ(form->Engine().StrokeCount(), goesOn ? 1 : strokes);
    }
    if (asksName) {
        EXPECT_TRUE(offer.type.startsWith(QLatin1String("Skrivel drawing")))
            << offer.type.toStdString();
        EXPECT_EQ(offer.name, dir.filePath(QStringLiteral("drawing.skrivel")))
            << "a new drawing file in the drawing's folder, not the export's name";
    }
    const bool saved = c.answer == QMessageBox::Save;
    // For an opened drawing this is 2 after Save and 1, the stroke first stored there, after
    // Discard or Cancel. For a new one a.skrivel was not written, hence -1.
    EXPECT_EQ(StrokesIn(a), !c.hasFile ? -1 : saved ? strokes : 1) << "the drawing's own file";
    // Also covers the opened drawings: saving them must not create this file, so -1 is expected.
    EXPECT_EQ(StrokesIn(named), asksName && !c.nameCancelled ? strokes : -1);
    EXPECT_EQ(Bytes(picture), pictureBytes) << "the export is never written over";

    // The Save button's dialog afterwards: its own type and the name it remembered.
    Offer after;
    AnswerSaveDialog(watch, after);
    // Called directly and not through a mouse click, because in some rows the window is already
    // closed and hidden.
    form->SaveBtnClick();
    TWindowFixture::Settle();
    // The filter string separates its parts with a bar, and the first part is the description of
    // the first type. FilterIndex counts from 1, so that type goes with the 1 expected below.
    EXPECT_EQ(after.type, SaveFilter().section(QLatin1Char('|'), 0, 0)) << "the bmp type";
    EXPECT_EQ(after.name, picture);
    EXPECT_EQ(form->SaveDialog1.FilterIndex, 1);
    EXPECT_TRUE(watch.OtherDialogs.isEmpty()) << watch.OtherDialogs.join(", ").toStdString();
    EXPECT_TRUE(watch.Texts.isEmpty()) << watch.Texts.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, LeaveQuestionInTheWindow, ::testing::ValuesIn(kLeaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace skrivel

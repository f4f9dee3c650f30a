// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"
#include "output/DrawingFile.h"
#include "testkit/window/TModalWatch.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TControls.h"
#include "widgets/TPageControl.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace skrivel {
namespace {

// Keys go where the user's keys go: to the widget with the keyboard focus.
QWidget* KeyTarget(QWidget* window) {
    // Qt reports no focus widget when no window of the application is active; the keys then go to
    // the window itself instead of to a null pointer.
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : window;
}

// The target is looked up at the moment of the call, so set the focus first. A standard key turns
// into the first binding the platform gives it.
void PressKeys(QWidget* window, QKeySequence::StandardKey key) {
    QTest::keySequence(KeyTarget(window), QKeySequence(key));
    TWindowFixture::Settle();
}

// ---- each shortcut does its button's work ----

struct Command {
    const char* name;
    // A pointer to member, since RunCommand and the hint test each make their own form and apply
    // it there with .* to reach that form's button.
    QPushButton* TForm1::*button;
    QKeySequence::StandardKey key;
    const char* keys; // as this desktop spells them
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Command; without it a failure would show the parameter as raw bytes.
void PrintTo(const Command& c, std::ostream* os) {
    *os << c.name;
}

// These rows feed the Shortcut tests and the test with an open dialog. A new row must have a
// visible effect on what DrawSomething leaves, or the check that the click does something fails;
// one that opens a dialog needing an answer also needs a branch in RunCommand.
const Command kCommands[] = {
    {"Undo", &TForm1::UndoBtn, QKeySequence::Undo, "Ctrl+Z"},
    {"Refresh", &TForm1::RefreshBtn, QKeySequence::Refresh, "F5"},
    {"Print", &TForm1::PrintBtn, QKeySequence::Print, "Ctrl+P"},
    {"Save", &TForm1::SaveBtn, QKeySequence::Save, "Ctrl+S"},
};

// What a command leaves behind: the strokes, the canvas, the dialogs it opened, the messages it
// showed and the file it wrote.
struct Outcome {
    int strokes = 0;
    QImage picture;
    QStringList dialogs;
    QStringList messages;
    QByteArray file;
    // Compares member by member, the picture included; C++20 derives != from it, which EXPECT_NE
    // relies on.
    bool operator==(const Outcome&) const = default;
};

// The picture is left out and the file is shown by size only, so two outcomes can print alike and
// still be unequal: look at the pixels or the bytes then.
void PrintTo(const Outcome& o, std::ostream* os) {
    *os << o.strokes << " strokes, dialogs [" << o.dialogs.join(", ").toStdString()
        << "], messages [" << o.messages.join(" | ").toStdString() << "], file of " << o.file.size()
        << " bytes";
}

// Two strokes and a fill over the background, so that each command changes something: Undo the
// strokes, Refresh the fill (a redraw drops it), Save a file, Print a dialog or a message.
void DrawSomething(TWindowFixture& form) {
    form.Drag({{40, 40}, {120, 60}, {150, 140}});
    form.Drag({{60, 200}, {200, 180}});
    form.Click(Qt::RightButton, {300, 300});
}

// Fills in only the strokes and the picture. Dialogs, messages and file stay empty here, and
// RunCommand adds them for the state after the command.
Outcome Observe(TWindowFixture& form) {
    return {form->Engine().StrokeCount(), form.Picture(), {}, {}, {}};
}

// Runs the command on a fresh window by a mouse click on its button or by its shortcut; returns
// the state before and after.
std::pair<Outcome, Outcome> RunCommand(const Command& command, bool byKey) {
    TWindowFixture form;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return one.
    EXPECT_TRUE(form.Show());
    DrawSomething(form);
    const Outcome before = Observe(form);

    // A new directory for each run, so the file saved by the click can't be taken for one saved by
    // the key. It is deleted when the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.bmp"));
    // Must be in place before the command is given: a modal dialog runs its own event loop, so the
    // click or key press may not return until something closes it.
    TModalWatch watch(/*rejectOthers=*/true);
    QStringList dialogs;
    if (command.button == &TForm1::SaveBtn) {
        // The handler notes the dialog's class itself, to be joined below with those the watch
        // lists. The two object names looked up are those inside Qt's own file dialog widget, so
        // this works on that one and not on a native dialog.
        watch.Next([&](QWidget* modal) {
            dialogs << QString::fromLatin1(modal->metaObject()->className());
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return;
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                ->button(QDialogButtonBox::Save)
                ->click();
        });
    }
    if (byKey)
        PressKeys(&form.Form(), command.key);
    else
        QTest::mouseClick(form.Form().*command.button, Qt::LeftButton);
    TWindowFixture::Settle();

    Outcome after = Observe(form);
    after.dialogs = dialogs + watch.OtherDialogs;
    after.messages = watch.Texts;
    QFile file(path);
    // With no file written the open fails and the array stays empty, as in the state before; only
    // a command that saves makes the two differ here.
    if (file.open(QIODevice::ReadOnly)) after.file = file.readAll();
    return {before, after};
}

class Shortcut : public ::testing::TestWithParam<Command> {};

TEST_P(Shortcut, DoesWhatAClickOnItsButtonDoes) {
    const auto [beforeClick, clicked] = RunCommand(GetParam(), /*byKey=*/false);
    const auto [beforeKey, keyed] = RunCommand(GetParam(), /*byKey=*/true);
    // If the starting states differed, comparing the results would prove nothing, so the test
    // stops here. The next check guards against the other empty success, where neither the click
    // nor the key does anything.
    ASSERT_EQ(beforeClick, beforeKey) << "both windows start alike";
    EXPECT_NE(clicked, beforeClick) << "the click does something to compare with";
    EXPECT_EQ(keyed, clicked);
}

TEST_P(Shortcut, IsNamedInItsButtonsHint) {
    TForm1 form;
    const QString hint = (form.*GetParam().button)->toolTip();
    EXPECT_TRUE(hint.contains(QLatin1String(GetParam().keys))) << hint.toStdString();
    // Ties the table to the real binding: the hint could name "F5" while the platform binds
    // another key. toString() gives the portable spelling by default, so a translation doesn't
    // change it.
    EXPECT_EQ(QKeySequence(GetParam().key).toString(), QLatin1String(GetParam().keys));
}

// The last argument names each case after its row, as in
// Commands/Shortcut.IsNamedInItsButtonsHint/Undo, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, Shortcut, ::testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Hints, TheButtonWithoutAShortcutAndBothSwatchesHaveOne) {
    TForm1 form;
    // The casts give the list a single element type; the loop could not deduce one from pointers
    // to different classes.
    for (QWidget* w : {static_cast<QWidget*>(form.ResetBtn), static_cast<QWidget*>(form.ColorRect),
                       static_cast<QWidget*>(form.FillColorRect)})
        EXPECT_FALSE(w->toolTip().isEmpty()) << w->metaObject()->className();
    EXPECT_NE(form.ColorRect->toolTip(), form.FillColorRect->toolTip());
}

// ---- the keyboard in the window ----

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running on a window that isn't shown.
        ASSERT_TRUE(form.Show());
        form->PageControl1->SetActivePage(0);
        TWindowFixture::Settle();
    }
    TWindowFixture form;
};

TEST_F(Keyboard, TabStopsAtBothSwatchesInTheirDesignPlaces) {
    form->PageControl1->setFocus(Qt::TabFocusReason);
    const QList<QWidget*> pen{form->ColorRect, form->WidthUD, form->FillColorRect};
    QList<QWidget*> visited;
    // The target is looked up anew on each turn because Tab has moved the focus. A stop at some
    // other widget adds nothing to the list, so a missing, extra or swapped stop makes it differ
    // from the expected three.
    for (int i = 0; i < pen.size(); ++i) {
        QTest::keyClick(KeyTarget(&form.Form()), Qt::Key_Tab);
        for (QWidget* w : pen)
            if (w->hasFocus()) visited << w;
    }
    EXPECT_EQ(visited, pen);
}

struct SwatchKey {
    const char* name;
    TPanel* TForm1::*swatch;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const SwatchKey& k, std::ostream* os) {
    *os << k.name;
}

// Takes the parameter through the interface alone, since TestWithParam would bring in a second
// Test base beside Keyboard's.
class SwatchFromKeyboard : public Keyboard, public ::testing::WithParamInterface<SwatchKey> {};

TEST_P(SwatchFromKeyboard, OpensThePickerAsAClickDoes) {
    TPanel* swatch = form.Form().*GetParam().swatch;
    swatch->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(swatch->hasFocus());
    const TColor before = swatch->Color();
    TModalWatch watch(/*rejectOthers=*/true);
    TColor preset = clBlack;
    bool opened = false;
    watch.Next([&](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        // Leaves only the handler, not the test; opened then stays false, and the check after the
        // key presses fails as well.
        ASSERT_NE(dialog, nullptr);
        opened = true;
        // Read before the new colour is set, or it would be clLime and not the colour the picker
        // opened with.
        preset = QColorToColor(dialog->currentColor());
        dialog->setCurrentColor(ColorToQColor(clLime));
        dialog->accept();
    });
    QTest::keyClick(swatch, GetParam().key, GetParam().modifiers);
    // Held down, the key repeats: the picker opened once is enough.
    for (int i = 0; i < 3; ++i) {
        // The final true marks the event as an auto-repeat, which keyClick has no way to do, so
        // the event is built and sent by hand.
        QKeyEvent repeat(QEvent::KeyPress, GetParam().key, GetParam().modifiers, QString(), true);
        QApplication::sendEvent(swatch, &repeat);
    }
    TWindowFixture::Settle();
    EXPECT_TRUE(opened);
    EXPECT_EQ(preset, before);
    EXPECT_EQ(swatch->Color(), clLime);
    EXPECT_TRUE(watch.OtherDialogs.isEmpty());
    const TDrawSettings s = form->Engine().Settings();
    // The swatch showing the new colour is not enough: the engine's setting that belongs to this
    // swatch has to follow it.
    EXPECT_EQ(swatch == form->ColorRect ? s.Pen.Color : s.Pen.FillColor, clLime);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SwatchFromKeyboard,
    ::testing::Values(SwatchKey{"PenSpace", &TForm1::ColorRect, Qt::Key_Space, {}},
                      SwatchKey{"PenReturn", &TForm1::ColorRect, Qt::Key_Return, {}},
                      SwatchKey{"FillSpace", &TForm1::FillColorRect, Qt::Key_Space, {}},
                      SwatchKey{"FillKeypadEnter", &TForm1::FillColorRect, Qt::Key_Enter,
                                Qt::KeypadModifier}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Keyboard, OtherKeysOnASwatchAndClicksWithTheMouseKeepTheFocusWhereItIs) {
    TModalWatch watch(/*rejectOthers=*/true);
    form->ColorRect->setFocus(Qt::TabFocusReason);
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Escape, Qt::Key_Down})
        QTest::keyClick(form->ColorRect, key);
    // Space alone opens the picker; with Ctrl held it must not.
    QTest::keyClick(form->ColorRect, Qt::Key_Space, Qt::ControlModifier);
    TWindowFixture::Settle();
    EXPECT_TRUE(watch.OtherDialogs.isEmpty()) << watch.OtherDialogs.join(", ").toStdString();

    // A click opens the picker but takes no focus: a box being edited is not left.
    form->WidthUD->setFocus(Qt::MouseFocusReason);
    TWindowFixture::Settle();
    QTest::mouseClick(form->ColorRect, Qt::LeftButton);
    TWindowFixture::Settle();
    // No handler was set, so the picker is listed here. The check for an empty list had to come
    // before the click for that reason.
    EXPECT_EQ(watch.OtherDialogs, QStringList{"QColorDialog"});
    // The window's focus stays in the box; it gets the keyboard back when the window does.
    EXPECT_EQ(form->focusWidget(), form->WidthUD);
}

TEST_F(Keyboard, ShortcutsDoNothingWhileADialogIsOpen) {
    DrawSomething(form);
    const Outcome before = Observe(form);
    TModalWatch watch(/*rejectOthers=*/true);
    bool pressed = false;
    watch.Next([&](QWidget* modal) {
        for (const Command& c : kCommands) {
            PressKeys(modal, c.key);
            // Also aimed at the main window behind the dialog.
            QTest::keySequence(&form.Form(), QKeySequence(c.key));
            TWindowFixture::Settle();
        }
        // Shows that the handler ran. Without it the test would pass when no dialog opened, since
        // nothing would have changed then either.
        pressed = true;
        qobject_cast<QDialog*>(modal)->reject();
    });
    form->ColorRect->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->ColorRect, Qt::Key_Space);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(Observe(form), before);
    // Observe leaves messages and dialogs empty, so comparing outcomes can't reveal them; they are
    // checked on the watch.
    EXPECT_TRUE(watch.Texts.isEmpty()) << watch.Texts.join(" | ").toStdString();
    EXPECT_TRUE(watch.OtherDialogs.isEmpty()) << watch.OtherDialogs.join(", ").toStdString();
}

// Strokes, Clear, Ctrl+Z: all are back; Ctrl+Z then a Redo key: all again.
TEST_F(Keyboard, UndoBringsAClearedDrawingBackAndEitherRedoKeyMakesUndoneStrokesAgain) {
    // Each turn draws on top of what the last one left, so the counts are compared with the one
    // taken in that turn. Starting from 2 they would run 2, 0 after the clear, 2, 1 and 2 again.
    for (const QKeySequence& redo : TForm1::RedoKeys()) {
        SCOPED_TRACE(redo.toString().toStdString());
        DrawSomething(form);
        // A redraw drops the fill, as Undo's does.
        QTest::mouseClick(form->RefreshBtn, Qt::LeftButton);
        const int strokes = form->Engine().StrokeCount();
        const QImage drawn = form.Picture();
        QTest::mouseClick(form->ResetBtn, Qt::LeftButton);
        ASSERT_EQ(form->Engine().StrokeCount(), 0);
        PressKeys(&form.Form(), QKeySequence::Undo);
        EXPECT_EQ(form->Engine().StrokeCount(), strokes);
        EXPECT_EQ(form.Picture(), drawn);
        PressKeys(&form.Form(), QKeySequence::Undo);
        EXPECT_EQ(form->Engine().StrokeCount(), strokes - 1);
        // PressKeys takes only standard keys, so this sequence is sent directly, with the same
        // settling after it.
        QTest::keySequence(KeyTarget(&form.Form()), redo);
        TWindowFixture::Settle();
        EXPECT_EQ(form->Engine().StrokeCount(), strokes);
        EXPECT_EQ(form.Picture(), drawn);
    }
}

TEST_F(Keyboard, UndoInsideATextUndoesTheTypingNotTheStroke) {
    DrawSomething(form);
    const Outcome before = Observe(form);

    form->WidthUD->setFocus(Qt::MouseFocusReason);
    // The 7 has to replace the old text: typed beside a 3 it would give 37 or 73.
    form->WidthUD->selectAll();
    QTest::keyClicks(KeyTarget(&form.Form()), QStringLiteral("7"));
    ASSERT_EQ(form->WidthUD->Position(), 7);
    PressKeys(&form.Form(), QKeySequence::Undo);
    EXPECT_EQ(form->WidthUD->Position(), 3);

    // A widget on a hidden page can't hold the keyboard focus, so the memo's page is brought up
    // first.
    form->PageControl1->SetActivePage(3);
    form->Memo1->setFocus(Qt::MouseFocusReason);
    const QString info = form->Memo1->toPlainText();
    QTest::keyClicks(KeyTarget(&form.Form()), QStringLiteral("xyz"));
    ASSERT_NE(form->Memo1->toPlainText(), info);
    PressKeys(&form.Form(), QKeySequence::Undo);
    // One Undo takes back all three letters, because Qt's text editor joins typing in a row into a
    // single undo step.
    EXPECT_EQ(form->Memo1->toPlainText(), info);

    EXPECT_EQ(Observe(form), before) << "the strokes and the fill are untouched";
}

// ---- saving a drawing back to its own file ----

int StrokesIn(const QString& file) {
    try {
        return int(LoadDrawingFromFile(file).Strokes.size());
    } catch (const EDrawingFileError&) {
        return -1;
    }
}

// Types `name` into the next Save dialog and saves, noting the type it selected and the name it
// offered.
void NameInDialog(TModalWatch& watch, const QString& name, QString& type, QString& offered) {
    watch.Next([name, &type, &offered](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        type = dialog->selectedNameFilter();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        offered = dialog->directory().filePath(edit->text());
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

struct OwnFileCase {
    const char* name;
    bool opened; // else saved as a drawing through the Save button
};

void PrintTo(const OwnFileCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveToOwnFile : public ::testing::TestWithParam<OwnFileCase> {};

TEST_P(SaveToOwnFile, CtrlSWritesItBackWithoutADialogAndCtrlShiftSAsksForAName) {
    TWindowFixture form;
    ASSERT_TRUE(form.Show());
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.skrivel"));
    TModalWatch watch(/*rejectOthers=*/true);
    if (GetParam().opened) {
        TDrawingDocument doc = form->Engine().Document();
        doc.Strokes.push_back({clRed, 3, {{0, 0}, {30, 40}}});
        SaveDrawingToFile(a, doc);
        form->OpenDrawing(a);
    } else {
        form.Drag({{40, 40}, {120, 60}});
        QString type, offered;
        NameInDialog(watch, a, type, offered);
        QTest::mouseClick(form->SaveBtn, Qt::LeftButton);
        TWindowFixture::Settle();
        // The window's shortcuts work once it is active again.
        ASSERT_TRUE(form.Show());
    }
    const QString buttonName = form->SaveDialog1.FileName;
    ASSERT_EQ(form->Document().FileName(), a);
    ASSERT_EQ(StrokesIn(a), 1);

    form.Drag({{60, 200}, {200, 180}});
    ASSERT_TRUE(form->Modified());
    PressKeys(&form.Form(), QKeySequence::Save);
    EXPECT_TRUE(watch.OtherDialogs.isEmpty())
        << "no dialog: " << watch.OtherDialogs.join(", ").toStdString();
    EXPECT_EQ(StrokesIn(a), 2) << "written back to its own file";
    EXPECT_FALSE(form->Modified());

    // Save as: the drawing's type and its own name offered; the new name becomes its file.
    const QString c = dir.filePath(QStringLiteral("c.skrivel"));
    QString type, offered;
    NameInDialog(watch, c, type, offered);
    form.Drag({{300, 60}, {250, 250}});
    QTest::keySequence(KeyTarget(&form.Form()), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    TWindowFixture::Settle();
    EXPECT_TRUE(type.startsWith(QLatin1String("Skrivel drawing"))) << type.toStdString();
    EXPECT_EQ(offered, a);
    EXPECT_EQ(StrokesIn(c), 3);
    EXPECT_EQ(StrokesIn(a), 2);
    EXPECT_EQ(form->Document().FileName(), c);
    ASSERT_TRUE(form.Show());
    form.Drag({{100, 300}, {20, 20}});
    PressKeys(&form.Form(), QKeySequence::Save);
    EXPECT_EQ(StrokesIn(c), 4);

    EXPECT_EQ(form->SaveDialog1.FilterIndex, 1) << "the Save button keeps its own type";
    EXPECT_EQ(form->SaveDialog1.FileName, buttonName);
    EXPECT_TRUE(watch.OtherDialogs.isEmpty()) << watch.OtherDialogs.join(", ").toStdString();
    EXPECT_TRUE(watch.Texts.isEmpty()) << watch.Texts.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveToOwnFile,
                         ::testing::Values(OwnFileCase{"Opened", true},
                                           OwnFileCase{"SavedAsADrawing", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace skrivel

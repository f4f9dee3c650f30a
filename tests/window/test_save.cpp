// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"
#include "base/Exceptions.h"
#include "raster/BitmapFile.h"
#include "testkit/core/Files.h"
#include "testkit/core/Pixels.h"
#include "testkit/window/TModalWatch.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TImageControl.h"
#include "widgets/TOpenDialog.h"
#include "widgets/TSaveDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace skrivel {
namespace {

// Tests of saving a picture, first through the save dialog alone and then through the window's
// Save button. A callback handed to `watch.Next` works the dialog from inside, so it must be
// registered before the call that opens the dialog, which returns only once the callback has
// closed it. Dialogs are driven through Qt's own child widgets, found by object name. The dialog
// tests run on a copy of the window's dialog and check the name it yields; the button tests
// compare the file on disk with the canvas.
QImage Rgb32(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

// Plain text and no bitmap, so any write to the file shows up as a difference.
const QByteArray kOldFile = QByteArrayLiteral("the picture saved before");

// ---- the save dialog ----

QFileDialog* AsFileDialog(QWidget* modal) {
    // The cast gives null for any other kind of window. The failure recorded here does not stop
    // the test, so callers must check the result for null.
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    EXPECT_NE(dialog, nullptr) << "a file dialog opens";
    return dialog;
}

QLineEdit* NameBox(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>("fileNameEdit");
}

// Types a name in the folder as the user does and presses Save; a dialog left open is
// cancelled and counts as a failure.
void TypeNameAndSave(QWidget* modal, const QString& folder, const QString& name) {
    QFileDialog* dialog = AsFileDialog(modal);
    if (!dialog) return;
    // An empty folder leaves the dialog in the directory it opened on.
    if (!folder.isEmpty()) dialog->setDirectory(folder);
    QLineEdit* box = NameBox(dialog);
    ASSERT_NE(box, nullptr);
    // The box may already offer the last name, and typed keys would be added to it.
    box->clear();
    QTest::keyClicks(box, name);
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    ASSERT_NE(save, nullptr);
    save->click();
    // An accepted dialog is hidden by now. One still visible has refused the name, and unless it
    // is rejected the modal call that opened it would never return.
    if (dialog->isVisible()) {
        ADD_FAILURE() << "the dialog did not take " << name.toStdString();
        dialog->reject();
    }
}

TSaveDialog FormDialog() {
    // As the window declares it.
    TForm1 form;
    // Returned by value, as the form is destroyed when this function ends.
    return form.SaveDialog1;
}

TEST(SaveDialog, OffersBmpFirstAndByDefaultThenTheOtherTypes) {
    TModalWatch watch;
    TSaveDialog dialog = FormDialog();
    EXPECT_EQ(dialog.DefaultExt, "bmp");
    EXPECT_TRUE(dialog.Filter.startsWith("bmp|*.bmp|"));
    EXPECT_EQ(dialog.FilterIndex, 1);
    // The checks in the callback run only if a dialog opens; this flag makes the test fail when
    // none does.
    bool seen = false;
    watch.Next([&](QWidget* modal) {
        QFileDialog* fd = AsFileDialog(modal);
        if (!fd) return;
        seen = true;
        EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(
            fd->nameFilters(),
            (QStringList{"bmp (*.bmp)", "PNG image (*.png)", "SVG image (*.svg)",
                         "Skrivel drawing (*.skrivel)", "Time-lapse video (*.mp4 *.webm *.webp)"}));
        EXPECT_EQ(fd->defaultSuffix(), "bmp");
        auto* types = fd->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(types->count(), 5);
        // The box shows the description alone, while `nameFilters()` still carries the pattern.
        // FilterIndex counts from 1, so 1 selects this first entry.
        EXPECT_EQ(types->currentText(), "bmp");
        fd->reject();
    });
    EXPECT_FALSE(dialog.Execute(nullptr));
    EXPECT_TRUE(seen);
    // Descriptions and patterns alternate between the bars, and semicolons within a pattern become
    // spaces: `Bitmaps|*.bmp;*.dib` gives `Bitmaps (*.bmp *.dib)`.
    EXPECT_TRUE(TSaveDialog::NameFilters("Bitmaps|*.bmp;*.dib|All|*") ==
                (QStringList{"Bitmaps (*.bmp *.dib)", "All (*)"}));
}

// Both file dialogs leave it to Qt whether the desktop's own dialog shows (a platform theme or
// the portal); the tests' application asks for Qt's own, which is the dialog that opens here.
TEST(FileDialogs, TakeTheDesktopsOwnWhereItIsOfferedAndQtsOwnInTests) {
    ASSERT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    TSaveDialog save = FormDialog();
    TOpenDialog open(save.Filter);
    // The two dialogs have different types; wrapping each call in a function lets one loop check
    // both.
    const std::pair<const char*, std::function<bool()>> dialogs[] = {
        {"save", [&] { return save.Execute(nullptr); }},
        {"open", [&] { return open.Execute(nullptr); }}};
    for (const auto& [name, execute] : dialogs) {
        TModalWatch watch;
        bool seen = false;
        watch.Next([&](QWidget* modal) {
            QFileDialog* fd = AsFileDialog(modal);
            if (!fd) return;
            seen = true;
            // The option must stay unset on the dialog itself, so that the application's attribute
            // alone decides.
            EXPECT_FALSE(fd->testOption(QFileDialog::DontUseNativeDialog)) << name;
            fd->reject();
        });
        EXPECT_FALSE(execute()) << name;
        EXPECT_TRUE(seen) << name;
    }
}

// A name as typed into the box and the file name expected from it, both relative to the test's
// folder.
struct TypedName {
    const char* typed;
    const char* chosen;
};

// GoogleTest finds this by its name and argument type and uses it to print the parameter.
void PrintTo(const TypedName& n, std::ostream* os) {
    *os << '"' << n.typed << '"';
}

class SaveDialogName : public testing::TestWithParam<TypedName> {};

TEST_P(SaveDialogName, GetsBmpOnlyWhenTypedWithoutExtensionAndAsksNothing) {
    TModalWatch watch;
    QTemporaryDir temp;
    // The temporary path may run through a symbolic link; the canonical form lets the result be
    // compared as plain text.
    const QString folder = QDir(temp.path()).canonicalPath();
    WriteFile(folder + "/old.bmp", kOldFile);
    TSaveDialog dialog = FormDialog();
    watch.Next([&](QWidget* modal) { TypeNameAndSave(modal, folder, GetParam().typed); });
    ASSERT_TRUE(dialog.Execute(nullptr));
    // Typing `picture` gives `picture.bmp`, while `picture.png` keeps its own extension.
    EXPECT_EQ(dialog.FileName, folder + "/" + GetParam().chosen);
    EXPECT_TRUE(watch.Texts.isEmpty()) << "asked: " << watch.Texts.join(" | ").toStdString();
    EXPECT_EQ(ReadAll(folder + "/old.bmp"), kOldFile) << "the dialog itself writes nothing";
}

INSTANTIATE_TEST_SUITE_P(Names, SaveDialogName,
                         testing::Values(TypedName{"picture", "picture.bmp"},
                                         TypedName{"picture.bmp", "picture.bmp"},
                                         TypedName{"picture.png", "picture.png"},
                                         // An existing file is taken without a question.
                                         TypedName{"old", "old.bmp"}));

TEST(SaveDialog, AppendsBmpAlsoToANameThatIsAFolderInTheCurrentDirectory) {
    TModalWatch watch;
    QTemporaryDir temp;
    const QString folder = QDir(temp.path()).canonicalPath();
    // With `elsewhere` as the current directory, the bare name `sketch` resolves to a folder, yet
    // in the folder the dialog saves to that name is free.
    QDir(folder).mkpath("elsewhere/sketch");
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder + "/elsewhere");
    TSaveDialog dialog = FormDialog();
    watch.Next([&](QWidget* modal) { TypeNameAndSave(modal, folder, "sketch"); });
    const bool confirmed = dialog.Execute(nullptr);
    // The current directory belongs to the whole process, so it is put back before any check and
    // before the temporary folder is removed.
    QDir::setCurrent(before);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(dialog.FileName, folder + "/sketch.bmp");
}

// One dialog object runs three times, and FileName carries the confirmed path from one run to the
// next.
TEST(SaveDialog, OpensOnTheNameConfirmedLastAndKeepsItOnCancel) {
    TModalWatch watch;
    QTemporaryDir temp;
    const QString folder = QDir(temp.path()).canonicalPath();
    TSaveDialog dialog = FormDialog();
    watch.Next([&](QWidget* modal) {
        QFileDialog* fd = AsFileDialog(modal);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(NameBox(fd)->text(), "") << "empty at the first run";
        TypeNameAndSave(modal, folder, "first");
    });
    ASSERT_TRUE(dialog.Execute(nullptr));
    ASSERT_EQ(dialog.FileName, folder + "/first.bmp");

    watch.Next([&](QWidget* modal) {
        QFileDialog* fd = AsFileDialog(modal);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(QDir(fd->directory()).canonicalPath(), folder);
        EXPECT_EQ(NameBox(fd)->text(), "first.bmp");
        fd->reject();
    });
    EXPECT_FALSE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.FileName, folder + "/first.bmp");

    // Confirming the offered name as it stands gives it again.
    watch.Next([&](QWidget* modal) {
        QFileDialog* fd = AsFileDialog(modal);
        ASSERT_NE(fd, nullptr);
        // Nothing is typed here. The offered name already has its extension, so a second `.bmp`
        // must not be added.
        fd->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->click();
        if (fd->isVisible()) fd->reject();
    });
    EXPECT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.FileName, folder + "/first.bmp");
}

// ---- the Save button on the window ----

class SaveButton : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        folder = QDir(temp.path()).canonicalPath();
        ASSERT_TRUE(form.Show());
    }

    // The midpoint gives the drag a move between press and release: {20, 20} to {80, 20} passes
    // through {50, 20}.
    void Drag(QPoint from, QPoint to) { form.Drag({from, (from + to) / 2, to}); }

    // A closed shape, filled inside with the fill colour.
    void DrawFilledBox() {
        // Each side starts where the one before ended, which closes the outline around the fill's
        // starting point {50, 50}.
        Drag({20, 20}, {80, 20});
        Drag({80, 20}, {80, 80});
        Drag({80, 80}, {20, 80});
        Drag({20, 80}, {20, 20});
        QTest::mouseClick(form->Image1, Qt::RightButton, {}, {50, 50});
    }

    QImage Picture() { return form.Picture(); }

    void Save(const QString& name) {
        watch.Next([this, name](QWidget* modal) { TypeNameAndSave(modal, folder, name); });
        form->SaveBtn->click();
    }

    // Members are destroyed in reverse order, so the window is gone before its folder is deleted.
    QTemporaryDir temp;
    QString folder;
    TWindowFixture form;
    TModalWatch watch;
};

TEST_F(SaveButton, WritesWhatTheCanvasShowsAtItsCurrentSize) {
    DrawFilledBox();
    const QImage shown = Picture();
    // The box is 60 by 60, about 3600 pixels less the outline, and its four sides run to about
    // 240, so both limits leave ample room.
    ASSERT_GT(CountColor(shown, clRed), 1000) << "the fill is part of the picture";
    ASSERT_GT(CountColor(shown, clBlue), 100);

    Save("sketch");
    const QString path = folder + "/sketch.bmp";
    // The bytes are compared with the encoder's output, then the file is decoded by Qt as a second
    // check that does not rest on that encoder.
    EXPECT_EQ(ReadAll(path), EncodeBitmap24(shown));
    const QImage read(path, "BMP");
    EXPECT_EQ(read.size(), shown.size());
    // QImage treats images of different formats as unequal, so the loaded one is converted first.
    EXPECT_EQ(Rgb32(read), shown);

    // After a resize the file follows the canvas, saved over the same name without a question.
    form->showNormal();
    form->resize(500, 400);
    // Lets the resize reach the canvas before its picture is taken.
    QCoreApplication::processEvents();
    const QImage resized = Picture();
    ASSERT_NE(resized.size(), shown.size());
    watch.Next([](QWidget* modal) {
        QFileDialog* fd = AsFileDialog(modal);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(NameBox(fd)->text(), "sketch.bmp") << "offers the name of the last save";
        fd->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->click();
        if (fd->isVisible()) fd->reject();
    });
    form->SaveBtn->click();
    EXPECT_EQ(Rgb32(QImage(path, "BMP")), resized);
    // The second save replaced the first file and left no other beside it.
    EXPECT_EQ(Listing(folder), QStringList{path});
    EXPECT_TRUE(watch.Texts.isEmpty()) << watch.Texts.join(" | ").toStdString();
}

TEST_F(SaveButton, CancelWritesNothing) {
    DrawFilledBox();
    const QImage shown = Picture();
    // With a name already set, a save that went ahead despite the cancel would have a path to
    // write to.
    form->SaveDialog1.FileName = folder + "/offered.bmp";
    watch.Next([](QWidget* modal) {
        if (QFileDialog* fd = AsFileDialog(modal)) fd->reject();
    });
    form->SaveBtn->click();
    EXPECT_TRUE(Listing(folder).isEmpty());
    EXPECT_TRUE(watch.Texts.isEmpty());
    EXPECT_EQ(Picture(), shown);
}

TEST_F(SaveButton, AFileThatCannotBeCreatedIsReportedAndDrawingGoesOn) {
    DrawFilledBox();
    const QImage shown = Picture();
    const int strokes = form->Engine().StrokeCount();
    // The dialog accepts a name in a folder that does not exist and still appends `.bmp`; the
    // error comes only when the file is created.
    Save("missing/sketch");
    // Fatal, because the lines below index the first message.
    ASSERT_EQ(watch.Texts.size(), 1);
    EXPECT_EQ(watch.Texts[0],
              "Cannot create file " + folder + "/missing/sketch.bmp: No such file or directory");
    EXPECT_EQ(watch.Icons[0], QMessageBox::Critical);
    EXPECT_TRUE(Listing(folder).isEmpty());
    EXPECT_EQ(Picture(), shown);
    EXPECT_EQ(form->Engine().StrokeCount(), strokes);

    // This stroke lies clear of the box, which ends at 80, so it must add blue pixels.
    Drag({150, 150}, {200, 180});
    EXPECT_EQ(form->Engine().StrokeCount(), strokes + 1);
    EXPECT_GT(CountColor(Picture(), clBlue), CountColor(shown, clBlue));
}

} // namespace
} // namespace skrivel

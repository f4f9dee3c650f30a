// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"
#include "testkit/window/TModalWatch.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TImageControl.h"
#include "widgets/TPageControl.h"
#include "widgets/TSaveDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace skrivel {
namespace {

// ---- the keyboard ----

TEST(Keyboard, TabLeavesTheInfoMemoWithoutTypingIntoIt) {
    TWindowFixture window;
    ASSERT_TRUE(window.Show());
    QPlainTextEdit* memo = window->Memo1;
    const QString text = memo->toPlainText();
    memo->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->hasFocus(); }, 2000));
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_FALSE(memo->hasFocus()) << "the focus moved on";
    EXPECT_EQ(memo->toPlainText(), text) << "no tab was typed";
    memo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(memo, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(memo->hasFocus()) << "and back";
    EXPECT_EQ(memo->toPlainText(), text);
}

// ---- the save dialog ----

// A home of the test's own whose desktop calls the pictures folder "Bilder".
class SaveDialogFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        oldHome = qgetenv("HOME");
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
        QDir(home.path()).mkpath(".config");
        QDir(home.path()).mkpath("Bilder");
        QFile dirs(home.path() + "/.config/user-dirs.dirs");
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    }
    void TearDown() override {
        qputenv("HOME", oldHome);
        if (oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    }

    // Opens the dialog, notes its folder and whether its columns show in full, and cancels or
    // confirms `name` in `folder`.
    QString Open(TSaveDialog& dialog, const QString& name = {}, const QString& folder = {}) {
        TModalWatch watch;
        QString shown;
        watch.Next([&](QWidget* modal) {
            auto* fd = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(fd, nullptr);
            shown = QDir(fd->directory()).canonicalPath();
            auto* view = fd->findChild<QTreeView*>(QStringLiteral("treeView"));
            EXPECT_TRUE(view && view->isVisible()) << "the detailed view shows";
            if (view) {
                // Every column shows whole: its heading fits, and it ends inside the view.
                const QHeaderView* header = view->header();
                for (int i = 0; i < header->count(); ++i) {
                    if (header->isSectionHidden(i)) continue;
                    EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i)) << "column " << i;
                    EXPECT_LE(header->sectionViewportPosition(i) + header->sectionSize(i),
                              view->viewport()->width())
                        << "column " << i << " is cut";
                }
            }
            if (name.isEmpty()) return fd->reject();
            fd->setDirectory(folder);
            // Typed into the name box, as a user would: the dialog's own selection of a file
            // that does not exist yet depends on its file system thread.
            auto* nameEdit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(nameEdit, nullptr);
            nameEdit->setText(name);
            EXPECT_EQ(fd->selectedFiles().value(0), folder + '/' + name);
            // Past the dialog's own checks, which can leave it open under load: what is under
            // test is which folder it opens in.
            static_cast<QDialog*>(fd)->done(QDialog::Accepted);
        });
        dialog.Execute(nullptr);
        return shown;
    }

    QTemporaryDir home;
    QByteArray oldHome, oldConfig;
};

TEST_F(SaveDialogFolder, StartsInThePicturesFolderThenInTheFolderUsedLast) {
    TSaveDialog dialog(QStringLiteral("bmp"), QStringLiteral("bmp|*.bmp"));
    const QString pictures = QDir(home.path() + "/Bilder").canonicalPath();
    EXPECT_EQ(Open(dialog), pictures);
    EXPECT_EQ(Open(dialog), pictures) << "cancelling changes nothing";
    QTemporaryDir other;
    const QString folder = QDir(other.path()).canonicalPath();
    Open(dialog, QStringLiteral("sketch.bmp"), folder);
    ASSERT_EQ(dialog.FileName, folder + "/sketch.bmp");
    EXPECT_EQ(Open(dialog), folder);
}

TEST_F(SaveDialogFolder, StartsAtHomeWhereThereIsNoPicturesFolder) {
    QDir(home.path()).rmdir("Bilder");
    TSaveDialog dialog(QStringLiteral("bmp"), QStringLiteral("bmp|*.bmp"));
    EXPECT_EQ(Open(dialog), QDir(home.path()).canonicalPath());
}

// ---- the smallest window ----

TEST(SmallestWindow, KeepsThePanelWholeAndSomeCanvasBesideIt) {
    TWindowFixture window;
    ASSERT_TRUE(window.Show());
    TForm1& form = window.Form();
    form.showNormal();
    form.resize(50, 50);
    TWindowFixture::Settle();
    EXPECT_EQ(form.size(), form.minimumSize());
    QRect panel = form.PageControl1->geometry();
    for (const QPushButton* button :
         {form.ResetBtn, form.UndoBtn, form.SaveBtn, form.PrintBtn, form.RefreshBtn}) {
        EXPECT_TRUE(form.rect().contains(button->geometry())) << button->text().toStdString();
        panel |= button->geometry();
    }
    EXPECT_TRUE(form.rect().contains(form.PageControl1->geometry()));
    const QRect canvas = form.Image1->geometry();
    EXPECT_GT(canvas.left(), panel.right()) << "the canvas stays beside the panel";
    EXPECT_GE(canvas.width(), 32);
    EXPECT_GE(canvas.height(), 32);
    EXPECT_TRUE(form.rect().contains(canvas));
}

} // namespace
} // namespace skrivel

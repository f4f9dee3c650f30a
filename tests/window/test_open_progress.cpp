// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"
#include "drawing/TDrawingEngine.h"
#include "output/DrawingFile.h"
#include "testkit/window/TModalWatch.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TControls.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace skrivel {
namespace {

// Everything about the drawing in the window that opening another may change.
struct TWindowState {
    QByteArray Drawing; // strokes, centre, settings, fan and the canvas pixels, fills included
    QImage Picture;
    bool CanUndo = false, CanRedo = false, Modified = false;
    std::uint64_t Revision = 0;
    QString FileName, OpenedLast;
    TDrawSettings Shown;

    explicit TWindowState(TWindowFixture& form)
        : Drawing(EncodeDrawing(form->Engine())), Picture(form.Picture()),
          CanUndo(form->Engine().CanUndo()), CanRedo(form->Engine().CanRedo()),
          Modified(form->Modified()), Revision(form->Engine().Revision()),
          FileName(form->Document().FileName()), OpenedLast(form->OpenDialog1.FileName),
          Shown(form->CurrentSettings()) {}
};

void ExpectSame(const TWindowState& now, const TWindowState& before) {
    EXPECT_EQ(now.Drawing, before.Drawing) << "strokes, settings or pixels changed";
    EXPECT_EQ(now.Picture, before.Picture);
    EXPECT_EQ(now.CanUndo, before.CanUndo);
    EXPECT_EQ(now.CanRedo, before.CanRedo);
    EXPECT_EQ(now.Modified, before.Modified);
    EXPECT_EQ(now.Revision, before.Revision);
    EXPECT_EQ(now.FileName, before.FileName);
    EXPECT_EQ(now.OpenedLast, before.OpenedLast);
    EXPECT_EQ(now.Shown, before.Shown) << "the settings pages changed";
}

// What the user does with the progress dialog of a slow opening.
enum class TAnswer { Cancel, Wait };

void PrintTo(TAnswer answer, std::ostream* os) {
    *os << (answer == TAnswer::Cancel ? "Cancel" : "Wait");
}

class SlowOpening : public ::testing::TestWithParam<TAnswer> {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        folder = QDir(temp.path()).canonicalPath();
        ASSERT_TRUE(form.Show());
        MakeNewDrawing();
        // A drawing of its own file with unsaved changes, a fill, and both Undo and Redo.
        form.Drag({{40, 40}, {90, 60}, {120, 130}});
        form.Click(Qt::RightButton, {3, 3});
        form->SaveAs(folder + "/old.skrivel", TSaveFormat::Drawing);
        form->WidthUD->setValue(6);
        form.Drag({{150, 150}, {200, 120}});
        form.Drag({{60, 200}, {100, 210}});
        form->UndoBtn->click();
        form.Click(Qt::RightButton, {250, 20});
        form->RotateCheck->setChecked(true);
        ASSERT_TRUE(form->Engine().CanUndo() && form->Engine().CanRedo() && form->Modified());
    }

    // A drawing with rotated copies and mirror images and no picture, so that opening it
    // redraws.
    void MakeNewDrawing() {
        TWindowFixture source;
        ASSERT_TRUE(source.Show());
        source->RotateCheck->setChecked(true);
        source->KaleidoscopeCheck->setChecked(true);
        source->WidthUD->setValue(4);
        source.Drag({{100, 80}, {160, 90}, {190, 170}, {120, 220}});
        source.Click(Qt::RightButton, {5, 5});
        TDrawingDocument doc = source->Engine().Document();
        doc.Picture = QImage();
        SaveDrawingToFile(newName(), doc);
    }
    QString newName() const { return folder + "/new.skrivel"; }

    // Opens the new drawing with progress shown whatever its cost, answering the question about
    // the unsaved changes and then the progress dialog; returns whether that dialog was seen.
    bool OpenSlowly(TAnswer answer) {
        form->OpenProgressSeconds = 0;
        watch.Next([](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            box->button(QMessageBox::Discard)->click();
        });
        bool seen = false;
        watch.Next([&](QWidget* modal) {
            auto* dialog = qobject_cast<QProgressDialog*>(modal);
            ASSERT_NE(dialog, nullptr) << "a progress dialog opens";
            seen = true;
            if (answer != TAnswer::Cancel) return;
            auto* cancel = dialog->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            cancel->click();
        });
        form->OpenDrawing(newName());
        TWindowFixture::Settle();
        return seen;
    }

    QTemporaryDir temp;
    QString folder;
    TWindowFixture form;
    // Leaves a progress dialog to run to its end.
    TModalWatch watch;
};

TEST_P(SlowOpening, CancelLeavesTheDrawingAsItWasAndWaitingOpensItAsAPlainOpenDoes) {
    const TWindowState before(form);
    ASSERT_TRUE(OpenSlowly(GetParam()));
    if (GetParam() == TAnswer::Cancel) {
        ExpectSame(TWindowState(form), before);
        return;
    }
    TWindowFixture plain;
    ASSERT_TRUE(plain.Show());
    plain.SizeForCanvas(form.Picture().size());
    ASSERT_EQ(plain.Picture().size(), form.Picture().size());
    plain->OpenProgressSeconds = std::numeric_limits<double>::infinity();
    plain->OpenDrawing(newName());
    const TWindowState opened(form), expected(plain);
    EXPECT_EQ(opened.Drawing, expected.Drawing);
    EXPECT_EQ(opened.Picture, expected.Picture);
    EXPECT_EQ(opened.Shown, expected.Shown);
    EXPECT_EQ(opened.FileName, newName());
    EXPECT_EQ(opened.OpenedLast, newName());
    EXPECT_FALSE(opened.Modified);
    EXPECT_EQ(opened.CanUndo, expected.CanUndo);
    EXPECT_FALSE(opened.CanRedo) << "what Redo brings back belonged to the old drawing";
    // The recorded fills go with the drawing built aside.
    ASSERT_EQ(plain->Engine().FillsShown(), 1);
    EXPECT_EQ(form->Engine().FillsShown(), plain->Engine().FillsShown());
}

INSTANTIATE_TEST_SUITE_P(Answers, SlowOpening, ::testing::Values(TAnswer::Cancel, TAnswer::Wait),
                         [](const auto& info) {
                             return info.param == TAnswer::Cancel ? "Cancel" : "Wait";
                         });

// A file of very many fills, each of which may flood the whole canvas, is estimated with its
// fills: the progress shows at the usual threshold, and Cancel stops between two fills,
// leaving the drawing in the window as it was.
TEST_F(SlowOpening, AFileOfVeryManyFillsShowsProgressAndCancelStopsIt) {
    TDrawingDocument doc = LoadDrawingFromFile(newName(), false);
    ASSERT_FALSE(doc.Fills.empty());
    const TFillRecord fill = doc.Fills.front();
    doc.Fills.assign(20000, fill);
    for (std::size_t i = 0; i < doc.Fills.size(); ++i)
        doc.Fills[i].Color = i % 2 ? clWhite : clYellow;
    SaveDrawingToFile(newName(), doc);
    const TWindowState before(form);
    ASSERT_GT(form->OpenProgressSeconds, 0.1);
    watch.Next([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Discard)->click();
    });
    bool seen = false;
    watch.Next([&](QWidget* modal) {
        auto* dialog = qobject_cast<QProgressDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "a progress dialog opens";
        seen = true;
        auto* cancel = dialog->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    });
    form->OpenDrawing(newName());
    TWindowFixture::Settle();
    EXPECT_TRUE(seen);
    ExpectSame(TWindowState(form), before);
}

TEST_F(SlowOpening, AnOpeningEstimatedBelowTheThresholdShowsNoProgress) {
    form->OpenProgressSeconds = std::numeric_limits<double>::infinity();
    watch.Next([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Discard)->click();
    });
    QStringList others;
    watch.Next([&](QWidget* modal) {
        others << QString::fromLatin1(modal->metaObject()->className());
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    form->OpenDrawing(newName());
    TWindowFixture::Settle();
    EXPECT_TRUE(others.isEmpty()) << others.join(", ").toStdString();
    EXPECT_EQ(form->Document().FileName(), newName());
}

} // namespace
} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"
#include "app/TPatternPage.h"
#include "drawing/TPatternGroup.h"
#include "output/DrawingFile.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TControls.h"
#include "widgets/TImageControl.h"
#include "widgets/TPageControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace skrivel {
namespace {

class CentreWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(form.Show()); }

    void CtrlDrag(std::initializer_list<QPoint> points) {
        const std::vector<QPoint> p(points);
        QTest::mousePress(form->Image1, Qt::LeftButton, Qt::ControlModifier, p.front());
        for (std::size_t i = 1; i < p.size(); ++i)
            QTest::mouseMove(form->Image1, p[i]);
        QTest::mouseRelease(form->Image1, Qt::LeftButton, Qt::ControlModifier, p.back());
    }
    QPoint Boxes() { return {form->CentreXUD->Position(), form->CentreYUD->Position()}; }

    TWindowFixture form;
};

TEST_F(CentreWindow, HasAPageOfItsOwnAfterTheOthers) {
    TPageControl* pages = form->PageControl1;
    ASSERT_EQ(pages->PageCount(), 6) << "the fixed layout's four, the centre's, the pattern's";
    EXPECT_EQ(pages->Caption(4), "Centre");
    EXPECT_EQ(pages->Page(4), form->CentreSheet);
    for (QWidget* w :
         {static_cast<QWidget*>(form->CentreXUD), static_cast<QWidget*>(form->CentreYUD),
          static_cast<QWidget*>(form->CentreMiddleBtn)})
        EXPECT_EQ(w->parentWidget(), form->CentreSheet);
    EXPECT_EQ(Boxes(), form.Centre());
    EXPECT_FALSE(form->Engine().CentreMoved());
}

// Rotate draw and the kaleidoscope on, kept as drawn: a Ctrl + left drag moves the centre and
// draws nothing, the next stroke turns about it, and a rebuild gives the canvas as drawn.
TEST_F(CentreWindow, CtrlDragMovesItAndTheCanvasKeptAsDrawnEqualsARebuild) {
    form->KeepCheck->click();
    form->RotateCheck->click();
    form->KaleidoscopeCheck->click();
    form.Drag({{40, 50}, {70, 60}, {90, 95}, {60, 120}});
    const QImage first = form.Picture();
    const QPoint target = form.Centre() + QPoint(-70, 45);
    CtrlDrag({{10, 10}, {30, 200}, target});
    EXPECT_EQ(form.Picture(), first) << "moving the centre draws nothing";
    EXPECT_EQ(form->Engine().StrokeCount(), 1);
    EXPECT_EQ(form->Engine().SymmetryCentre(), target);
    EXPECT_EQ(Boxes(), target);

    form.Drag({{200, 40}, {230, 70}, {260, 65}, {240, 30}});
    EXPECT_EQ(
        form->Engine().Stroke(1).Symmetry.Get().Centre,
        (TOffset{double(target.x() - form.Centre().x()), double(target.y() - form.Centre().y())}));
    const QImage live = form.Picture();
    form->RefreshBtn->click();
    EXPECT_EQ(form.Picture(), live);
    // The first stroke keeps the centre it was drawn with: not kept as drawn, the rebuild turns
    // it about the moved one, a different picture.
    form->KeepCheck->click();
    form->RefreshBtn->click();
    EXPECT_NE(form.Picture(), live);
}

// Under a group the lattice is anchored at the centre: a Ctrl + drag moves it for what is drawn
// next, kept as drawn the canvas equals its rebuild, and a rebuild about a centre moved by a whole
// cell is the same picture while half a cell is another.
TEST_F(CentreWindow, UnderAPatternTheCentreAnchorsTheLattice) {
    TPatternPage& page = *form->PatternPage;
    page.GroupBox->setCurrentIndex(int(TPatternGroupId::P4m));
    page.SizeUD->setValue(60);
    QTest::mouseClick(page.ActivateCheck, Qt::LeftButton);
    ASSERT_TRUE(form->Engine().Settings().Pattern.Active);
    form->KeepCheck->click();
    form.Drag({{40, 50}, {70, 61}, {93, 95}});
    const QPoint target = form.Centre() + QPoint(-37, 22);
    CtrlDrag({{10, 10}, target});
    EXPECT_EQ(form->Engine().SymmetryCentre(), target);
    form.Drag({{200, 40}, {231, 70}, {262, 66}});
    const QImage live = form.Picture();
    form->RefreshBtn->click();
    EXPECT_EQ(form.Picture(), live);

    // Not kept as drawn, every stroke is rebuilt about the centre of now.
    form->KeepCheck->click();
    form->RefreshBtn->click();
    const QImage here = form.Picture();
    EXPECT_NE(here, live) << "the first stroke was drawn about the old centre";
    form->CentreXUD->setValue(target.x() + 60);
    form->RefreshBtn->click();
    EXPECT_EQ(form.Picture(), here) << "a whole cell over, the same lattice";
    form->CentreXUD->setValue(target.x() + 30);
    form->RefreshBtn->click();
    EXPECT_NE(form.Picture(), here) << "half a cell is no symmetry of the group";
}

TEST_F(CentreWindow, TheBoxesMoveItTheButtonPutsItBackAndAResizeScalesIt) {
    const QSize canvas = form->Canvas().Image().size();
    EXPECT_EQ(form->CentreXUD->maximum(), canvas.width() - 1);
    EXPECT_EQ(form->CentreYUD->maximum(), canvas.height() - 1);
    const QImage before = form.Picture();
    form->CentreXUD->setValue(40);
    form->CentreYUD->setValue(30);
    EXPECT_EQ(form->Engine().SymmetryCentre(), QPoint(40, 30));
    EXPECT_EQ(form.Picture(), before) << "no redraw";

    form.SizeForCanvas({400, 300});
    const QSize now = form->Canvas().Image().size();
    ASSERT_NE(now, canvas);
    const QPoint middle = form.Centre();
    const QPoint scaled = form->Engine().SymmetryCentre();
    EXPECT_NEAR(scaled.x(), middle.x() + (40.0 - canvas.width() / 2) * now.width() / canvas.width(),
                1);
    EXPECT_NEAR(scaled.y(),
                middle.y() + (30.0 - canvas.height() / 2) * now.height() / canvas.height(), 1);
    EXPECT_EQ(Boxes(), scaled);
    EXPECT_EQ(form->CentreXUD->maximum(), now.width() - 1);

    form->CentreMiddleBtn->click();
    EXPECT_FALSE(form->Engine().CentreMoved());
    EXPECT_EQ(Boxes(), middle);
}

TEST_F(CentreWindow, ADrawingOpenedAgainHasItsCentre) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    form->RotateCheck->click();
    const QPoint at = form.Centre() + QPoint(33, -21);
    CtrlDrag({at});
    form.Drag({{50, 50}, {80, 70}, {95, 100}});
    const QString name = dir.filePath("centre.skrivel");
    SaveDrawingToFile(name, form->Engine());

    TWindowFixture other;
    ASSERT_TRUE(other.Show());
    other.SizeForCanvas(form->Canvas().Image().size());
    other->OpenDrawing(name);
    EXPECT_EQ(other->Engine().SymmetryCentre(), at);
    EXPECT_EQ(QPoint(other->CentreXUD->Position(), other->CentreYUD->Position()), at);
    other->RefreshBtn->click();
    form->RefreshBtn->click();
    EXPECT_EQ(other.Picture(), form.Picture());
}

} // namespace
} // namespace skrivel

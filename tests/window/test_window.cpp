// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ApplicationInfo.h"
#include "app/InfoText.h"
#include "app/TForm1.h"
#include "app/TPatternPage.h"
#include "base/Exceptions.h"
#include "drawing/TGeometry.h"
#include "testkit/core/Pixels.h"
#include "testkit/core/TMemoryLimit.h"
#include "testkit/window/TModalWatch.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TApplication.h"
#include "widgets/TControls.h"
#include "widgets/TImageControl.h"
#include "widgets/TPageControl.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>

namespace skrivel {
namespace {

// Drives a real main window through simulated mouse, keyboard, wheel and resize events, then
// checks the result in the engine's settings, its recorded strokes and the pixels of the picture.
// Tests built on this class get a freshly shown, maximised window of their own, so strokes and
// settings do not leak between them. Several tests use a red fill as a probe: with the keeping
// switches off a fill is not recorded, so a redraw wipes it and leftover red means no redraw took
// place. Later parts resize the window frame, throw errors into handlers and exhaust memory under
// a limit, checking each time that drawing still works afterwards.
class Window : public ::testing::Test {
protected:
    // A fatal assertion here makes googletest skip the test body, so the tests may rely on a
    // window that is shown and has its canvas.
    void SetUp() override { ASSERT_TRUE(form.Show()); }

    static void Settle() { TWindowFixture::Settle(); }
    void Drag(std::initializer_list<QPoint> points) { form.Drag(points); }
    QPoint Centre() const { return form.Centre(); }
    QImage Picture() { return form.Picture(); }

    // Puts the keyboard focus into a box the way the user does, by clicking it.
    static void FocusBox(QWidget* box) {
        box->setFocus(Qt::MouseFocusReason);
        Settle();
    }

    // The arrow on this member reaches the form and its controls, while the dot reaches the
    // helpers of the fixture, such as dragging and taking the picture. googletest builds a new
    // fixture object for each test, so the window is new each time too.
    TWindowFixture form;
};

// ---- start-up ----

TEST_F(Window, StartsMaximisedOnTheInfoPageWithBlueAndRedSwatches) {
    EXPECT_TRUE(form->StartedUp());
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheet4);
    EXPECT_EQ(form->ColorRect->Color(), clBlue);
    EXPECT_EQ(form->FillColorRect->Color(), clRed);
    EXPECT_EQ(form->Engine().StrokeCount(), 0);

    // The canvas keeps its fractions of the window's outer size in the fixed layout.
    const QSize outer = form->OuterSize();
    // The layout counts in fractions of a 640 x 483 window, frame included, and rounds to whole
    // pixels. An outer size of 1280 x 966 gives left 400, top 24, width 850 and height 850. The
    // expected values use the same rounding function, because truncation would be off by one at
    // many sizes.
    const QRect canvas = form->Image1->geometry();
    EXPECT_EQ(canvas.left(), int(std::nearbyint(outer.width() * 200.0 / 640)));
    EXPECT_EQ(canvas.top(), int(std::nearbyint(outer.height() * 12.0 / 483)));
    EXPECT_EQ(canvas.width(), int(std::nearbyint(outer.width() * 425.0 / 640)));
    EXPECT_EQ(canvas.height(), int(std::nearbyint(outer.height() * 425.0 / 483)));
    EXPECT_EQ(form->Canvas().Width(), canvas.width());
    EXPECT_EQ(Centre(), QPoint(canvas.width() / 2, canvas.height() / 2));
    EXPECT_EQ(CountInk(Picture()), 0);
}

TEST_F(Window, LaterActivationsRunNothing) {
    // Lime differs from the blue that start-up sets. If a later activation ran the start-up work
    // again, the swatch would go back to blue, and the stroke count and picture show whether the
    // drawing was touched as well.
    form->ColorRect->SetColor(clLime);
    Drag({{50, 50}, {80, 60}});
    const QImage drawn = Picture();

    // A second window has to become active first. Activating a window that is already active would
    // send no activation event, and the test would then prove nothing.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.hide();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form.Form()));
    Settle();

    EXPECT_EQ(form->ColorRect->Color(), clLime);
    EXPECT_EQ(form->Engine().StrokeCount(), 1);
    EXPECT_EQ(Picture(), drawn);
}

// Closing the window moves the focus out of the box; its exit handler must not run on an
// engine that is already gone (the sanitizers see it if it does).
TEST(WindowTeardown, DestroyingTheShownWindowWithASpinBoxFocusedIsSafe) {
    // Held by pointer so that the window can be destroyed at a chosen moment inside the test,
    // while the box still has the focus and holds typed text.
    auto window = std::make_unique<TWindowFixture>();
    ASSERT_TRUE(window->Show());
    TForm1& form = window->Form();
    form.PageControl1->SetActivePage(1);
    form.RotateTimesUD->setFocus(Qt::TabFocusReason);
    TWindowFixture::Settle();
    ASSERT_TRUE(form.RotateTimesUD->hasFocus());
    QTest::keyClicks(form.RotateTimesUD, "4"); // typed, not yet taken in
    // Destruction happens here, with the focus still in the box. The test has no expectation after
    // this line: getting past it without a crash or a sanitizer report is the result.
    window.reset();
}

// ---- the controls in the fixed layout ----

TEST_F(Window, ControlsSitAtTheirDesignPlaces) {
    // The text column is null for controls that are neither a button nor a label. The loop
    // compares text only after a cast to one of those two types succeeds, so the null entries are
    // not read.
    const struct {
        const char* name;
        QWidget* control;
        QRect geometry;
        const char* text;
    } table[] = {
        {"ResetBtn", form->ResetBtn, {8, 416, 81, 25}, "Clear"},
        {"UndoBtn", form->UndoBtn, {8, 256, 83, 25}, "Undo last draw"},
        {"SaveBtn", form->SaveBtn, {8, 376, 81, 25}, "Save"},
        {"PrintBtn", form->PrintBtn, {8, 336, 81, 25}, "Print"},
        {"RefreshBtn", form->RefreshBtn, {8, 296, 81, 25}, "Refresh"},
        {"PageControl1", form->PageControl1, {8, 8, 177, 233}, nullptr},
        {"ColorRect", form->ColorRect, {103, 10, 41, 23}, nullptr},
        {"FillColorRect", form->FillColorRect, {103, 90, 41, 23}, nullptr},
        {"Label5", form->Label5, {8, 16, 105, 33}, "First mirror angle from horizontal"},
        {"Memo1", form->Memo1, {0, 0, 169, 185}, nullptr},
    };
    for (const auto& p : table) {
        QWidget* w = p.control;
        EXPECT_EQ(w->geometry(), p.geometry) << p.name;
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(button->text(), p.text) << p.name;
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(label->text(), p.text) << p.name;
        }
    }
    // Labels and check boxes start at their places in the fixed layout and show their whole text.
    const struct {
        QWidget* w;
        QPoint at;
        QString text;
    } texts[] = {{form->Label7, {12, 18}, "Color:  "},
                 {form->Label8, {12, 57}, "Width:   "},
                 {form->Label1, {8, 96}, "Right click fill color"},
                 {form->Label4, {13, 26}, "Rotate degrees "},
                 {form->Label3, {13, 58}, "How many times?"},
                 {form->Label6, {8, 58}, "Angle between mirrors:  "},
                 {form->RotateCheck, {13, 90}, "Activate"},
                 {form->KaleidoscopeCheck, {8, 80}, "Activate"},
                 {form->Showborders, {8, 108}, "Show mirrors"}};
    for (const auto& t : texts) {
        EXPECT_EQ(t.w->pos(), t.at) << t.text.toStdString();
        // Some captions end in blanks that need no room on screen, so the width is measured
        // against the trimmed text. The text comparison below still uses the full caption, blanks
        // included.
        EXPECT_GE(t.w->width(), t.w->fontMetrics().horizontalAdvance(t.text.trimmed()))
            << t.text.toStdString();
        if (auto* label = qobject_cast<QLabel*>(t.w)) {
            EXPECT_EQ(label->text(), t.text);
        }
        if (auto* check = qobject_cast<QCheckBox*>(t.w)) {
            EXPECT_EQ(check->text(), t.text);
            EXPECT_FALSE(check->isChecked());
        }
    }
    // Each edit box and its arrows are one spin box over both rectangles of the fixed layout. Where
    // the face needs more room than the layout gives, the box grows to the right (measured in the
    // layout tests), and moves right only where its label's text would run on under it.
    const struct {
        const char* name;
        TSpinEdit* box;
        QRect design;
        TLabel* label;
    } boxes[] = {
        {"WidthUD", form->WidthUD, {103, 50, 45, 21}, form->Label8},
        {"RotateDegUD", form->RotateDegUD, {104, 18, 45, 21}, form->Label4},
        {"RotateTimesUD", form->RotateTimesUD, {104, 53, 45, 21}, form->Label3},
        {"MirrorStartUD", form->MirrorStartUD, {120, 18, 37, 21}, nullptr}, // a wrapped label
        {"MirrorAngleUD", form->MirrorAngleUD, {120, 53, 37, 24}, form->Label6},
    };
    for (const auto& b : boxes) {
        const QRect at = b.box->geometry();
        EXPECT_EQ(at.y(), b.design.y()) << b.name;
        EXPECT_EQ(at.height(), b.design.height()) << b.name;
        EXPECT_GE(at.width(), b.design.width()) << b.name;
        // Without a label beside it that could run under the box, there is no reason to move, so
        // the box must stay at its x from the fixed layout. Growth in width is still allowed.
        if (!b.label) {
            EXPECT_EQ(at.x(), b.design.x()) << b.name;
        } else if (at.x() != b.design.x()) {
            // The box may move just far enough to clear the text. For Label8 at x 12, a text 95
            // pixels wide ends at 107, so the box goes to max(103, 108) = 108. With a text of 80
            // pixels the formula gives 103, so a box that had moved anyway would fail.
            const int textEnd =
                b.label->x() + b.label->fontMetrics().horizontalAdvance(b.label->text().trimmed());
            EXPECT_EQ(at.x(), std::max(b.design.x(), textEnd + 1)) << b.name;
        }
    }
    EXPECT_TRUE(form->Label5->wordWrap());
    EXPECT_EQ(form->Label7->parentWidget(), form->TabSheet1);
    EXPECT_EQ(form->RotateCheck->parentWidget(), form->TabSheet2);
    EXPECT_EQ(form->Showborders->parentWidget(), form->TabSheet3);
    EXPECT_EQ(form->Memo1->parentWidget(), form->TabSheet4);
}

// The keeping switches sit under the fill colour, start off, and change only what comes next;
// kept as drawn, leaving a rotation setting redraws each stroke with its own, fills included,
// and Undo takes back a fill.
TEST_F(Window, KeepingSwitchesStartOffUnderTheFillColourAndChangeOnlyWhatComesNext) {
    // These two are checked against the swatch's lower edge as well as by exact position, so the
    // order on the page is stated separately from the numbers.
    for (QCheckBox* check : {form->KeepCheck, form->MirrorFillsCheck}) {
        EXPECT_EQ(check->parentWidget(), form->TabSheet1);
        EXPECT_GE(check->y(), form->FillColorRect->geometry().bottom());
        EXPECT_FALSE(check->isChecked());
    }
    EXPECT_EQ(form->KeepCheck->pos(), QPoint(8, 126));
    EXPECT_EQ(form->MirrorFillsCheck->pos(), QPoint(8, 150));
    EXPECT_EQ(form->Engine().Settings().Keep, TKeepSettings{});

    form->RotateCheck->click();
    Drag({{50, 50}, {80, 60}, {90, 90}});
    // The fill is made while the switches are still off and ticked afterwards. That way the test
    // can see that ticking alone leaves the picture as it is, and that the next change of rotation
    // then preserves both the copies and the fill.
    form.Click(Qt::RightButton, {2, 2});
    const QImage drawn = Picture();
    const TColor fill = form->FillColorRect->Color();
    ASSERT_GT(CountColor(drawn, fill), 0);
    form->KeepCheck->click();
    form->MirrorFillsCheck->click();
    EXPECT_EQ(form->Engine().Settings().Keep, (TKeepSettings{true, true}));
    EXPECT_EQ(Picture(), drawn) << "ticking a switch redraws nothing";
    form->RotateCheck->click();
    EXPECT_EQ(Picture(), drawn) << "the stroke keeps its rotated copies and the fill stays";
    form->UndoBtn->click();
    // One stroke is still there because Undo used its step on the fill, which came after the
    // stroke. If fills were not steps of their own, the count would have dropped to 0.
    EXPECT_EQ(form->Engine().StrokeCount(), 1);
    EXPECT_EQ(CountColor(Picture(), fill), 0) << "Undo took back the fill";
}

TEST_F(Window, FontsHaveTheirDesignPixelHeights) {
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_EQ(form->Label1->font().pixelSize(), 11);
    EXPECT_EQ(form->Label8->font().pixelSize(), 13);
    EXPECT_EQ(form->MirrorAngleUD->font().pixelSize(), 13);
    EXPECT_EQ(form->ResetBtn->font().pixelSize(), 16);
    EXPECT_EQ(form->PageControl1->font().pixelSize(), 13);
    EXPECT_TRUE(form->PageControl1->font().bold());
    EXPECT_FALSE(form->Memo1->font().bold());
}

TEST_F(Window, SpinBoxesHoldTheirRangesWithoutWrapping) {
    // The line edit is listed next to its box because they are two views of one control: the
    // number the box holds and the text shown must agree from the start.
    const struct {
        TSpinEdit* box;
        QLineEdit* edit;
        int min, max, position;
    } table[] = {{form->WidthUD, form->Edit6, 1, 10, 3},
                 {form->RotateDegUD, form->Edit2, 0, 360, 36},
                 {form->RotateTimesUD, form->Edit3, 0, 100, 9},
                 {form->MirrorStartUD, form->Edit4, 0, 360, 15},
                 {form->MirrorAngleUD, form->Edit5, 0, 180, 30}};
    for (const auto& t : table) {
        EXPECT_EQ(t.box->minimum(), t.min);
        EXPECT_EQ(t.box->maximum(), t.max);
        EXPECT_EQ(t.box->Position(), t.position);
        EXPECT_EQ(t.edit->text(), QString::number(t.position));
        EXPECT_FALSE(t.box->wrapping());
        // Goes to the end of the range and takes one more step. A wrapping box would jump from 360
        // to 0, for example, or from 0 back to 360 at the other end.
        t.box->setValue(t.max);
        t.box->stepUp();
        EXPECT_EQ(t.box->Position(), t.max) << "no wrap-around at the top";
        t.box->setValue(t.min);
        t.box->stepDown();
        EXPECT_EQ(t.box->Position(), t.min) << "no wrap-around at the bottom";
    }
}

TEST_F(Window, TypedTextNeverLeavesTheRange) {
    form->PageControl1->SetActivePage(1);
    Settle();
    // Expected values follow from keys being refused one at a time. For 999 the first two digits
    // fit, the third would make 999, over the limit of 360, and 99 remains. In -5 the sign is
    // refused and 5 stays. Leading zeros are taken in but dropped from the number, so 00000360
    // gives 360.
    const struct {
        const char* typed;
        int position;
    } table[] = {{"999", 99}, {"abc", 36}, {"-5", 5},  {"250", 250},      {"", 36},
                 {"045", 45}, {"+7", 7},   {" 8 ", 8}, {"00000360", 360}, {"0", 0}};
    for (const auto& t : table) {
        // Each row starts from 36, which is why the rows that type nothing acceptable, abc and the
        // empty one, expect 36 back.
        form->RotateDegUD->setValue(36);
        FocusBox(form->RotateDegUD);
        // With the old text selected, the first accepted key replaces it. Otherwise the digits
        // would be added to 36.
        form->Edit2->selectAll();
        QTest::keyClicks(form->Edit2, t.typed);
        // Moving the focus away makes the box finish its text, so that what it shows can be
        // compared with what it holds.
        form->RefreshBtn->setFocus(Qt::TabFocusReason);
        Settle();
        EXPECT_EQ(form->RotateDegUD->Position(), t.position) << t.typed;
        EXPECT_GE(form->RotateDegUD->Position(), 0);
        EXPECT_LE(form->RotateDegUD->Position(), 360);
        EXPECT_EQ(form->Edit2->text(), QString::number(t.position))
            << "the box shows what it holds once left, typed \"" << t.typed << '"';
    }
}

TEST_F(Window, AllFourTabCaptionsShowAtOnce) {
    TPageControl* pages = form->PageControl1;
    // The fixed layout's four, then the symmetry centre's page and the pattern's.
    ASSERT_EQ(pages->PageCount(), 6);
    const QStringList captions{"Pen", "Rotate draw", "Kaleidoscope", "Info", "Centre", "Pattern"};
    // Each tab's width and place in its row are the tab-row tests' part.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pages->Caption(i), captions[i]);
        // A tab that had been scrolled out of view or pushed past the edge would have a rectangle
        // outside the page control, so containment shows that the six captions are visible
        // together.
        EXPECT_TRUE(pages->rect().contains(pages->TabRect(i))) << i;
    }
    // The page area is the fixed layout's 169 x 185.
    EXPECT_EQ(form->TabSheet4->size(), QSize(169, 185));
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->TabRect(2).center());
    EXPECT_EQ(pages->ActivePage(), form->TabSheet3);
}

TEST_F(Window, TabOrderFollowsTheDesignRows) {
    const QList<QWidget*> order{form->ResetBtn,      form->UndoBtn,       form->SaveBtn,
                                form->PrintBtn,      form->RefreshBtn,    form->PageControl1,
                                form->ColorRect,     form->WidthUD,       form->FillColorRect,
                                form->RotateDegUD,   form->RotateTimesUD, form->RotateCheck,
                                form->MirrorStartUD, form->MirrorAngleUD, form->KaleidoscopeCheck,
                                form->Showborders,   form->Memo1};
    QList<QWidget*> chain;
    QWidget* w = form->ResetBtn;
    // The focus chain is a ring and also passes through widgets not listed here, such as the inner
    // parts of controls. Only listed widgets are collected, in the order first met. The limit of
    // 200 steps ends the walk if a listed widget is not in the ring; the comparison then fails
    // instead of the test hanging.
    for (int guard = 0; guard < 200 && chain.size() < order.size(); ++guard) {
        if (order.contains(w) && !chain.contains(w)) chain << w;
        w = w->nextInFocusChain();
    }
    EXPECT_EQ(chain, order);
}

TEST_F(Window, ShowsTheProgramsIcon) {
    EXPECT_FALSE(form->windowIcon().isNull());
    // Built in, for a desktop where the program is not installed: every size rendered.
    const QList<QSize> sizes = BuiltInApplicationIcon().availableSizes();
    // A size the icon does not list would have to be scaled from another one, so each is asked for
    // by name rather than just checking that the icon is not null.
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
}

TEST_F(Window, BuiltInIconHasTheRenderedBitmapsPixels) {
    // Each size as the window system is sent it, against the bitmap decoded into an icon.
    const QIcon icon = BuiltInApplicationIcon();
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // The same placeholder stands twice in the path, so one argument fills in both: side 48
        // gives a folder named 48x48.
        const QString file =
            QStringLiteral(SKRIVEL_ICON_DIR "/%1x%1/%2.png").arg(side).arg(kApplicationId);
        QIcon decoded;
        decoded.addFile(file);
        const QSize size(side, side);
        // Both pictures are brought to the same pixel format before they are compared, so that a
        // difference in storage does not count as a difference in pixels.
        const QImage expected =
            decoded.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        // A bitmap that could not be read yields an empty picture. Stopping here names the file at
        // fault instead of reporting a mismatch of pixels.
        ASSERT_EQ(expected.size(), size) << file.toStdString();
        EXPECT_EQ(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32), expected)
            << side;
    }
}

TEST_F(Window, InfoTextIsTheDesignedFortyTwoLines) {
    const QStringList lines = form->Memo1->toPlainText().split(QLatin1Char('\n'));
    // Fatal on purpose, because the loop and the checks below index the list directly and would
    // run past its end if there were fewer lines.
    ASSERT_EQ(lines.size(), 42);
    for (int i = 0; i < 42; ++i)
        EXPECT_EQ(lines[i], QString::fromLatin1(kInfoText).split(QLatin1Char('\n'))[i]) << i;
    EXPECT_EQ(lines[9], QStringLiteral("ROTATE DRAW page draws ")) << "trailing blank kept";
    EXPECT_TRUE(lines.contains(QStringLiteral("Kaleidosope mirrors are "))) << "spelling kept";
    EXPECT_EQ(form->Memo1->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_FALSE(form->Memo1->isReadOnly());
    EXPECT_EQ(form->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(Window, EveryControlHandsTheEngineItsValueWhenItChanges) {
    // The values set here differ from the ones the controls start with, for instance 7 against a
    // pen width of 3 and 90 against 36 degrees. A control that failed to hand its value on would
    // therefore show up as the old number.
    form->ColorRect->SetColor(clLime);
    form->FillColorRect->SetColor(clYellow);
    form->WidthUD->setValue(7);
    form->RotateDegUD->setValue(90);
    form->RotateTimesUD->setValue(3);
    form->RotateCheck->setChecked(true);
    form->MirrorStartUD->setValue(40);
    form->MirrorAngleUD->setValue(60);
    form->KaleidoscopeCheck->setChecked(true);
    form->Showborders->setChecked(true);
    // Read without settling the event loop first, so the controls must pass their values on at
    // once, within the call that changes them.
    const TDrawSettings s = form->Engine().Settings();
    EXPECT_EQ(s.Pen.Color, clLime);
    EXPECT_EQ(s.Pen.FillColor, clYellow);
    EXPECT_EQ(s.Pen.Width, 7);
    EXPECT_EQ(s.Rotation.Degrees, 90);
    EXPECT_EQ(s.Rotation.Times, 3);
    EXPECT_TRUE(s.Rotation.Active);
    EXPECT_EQ(s.Kaleidoscope.FirstMirror, 40);
    EXPECT_EQ(s.Kaleidoscope.MirrorAngle, 60);
    EXPECT_TRUE(s.Kaleidoscope.Active);
    EXPECT_TRUE(s.Guides.ShowMirrors);
    // Typed text counts as soon as the box takes it in.
    FocusBox(form->RotateTimesUD);
    form->Edit3->selectAll();
    // The box keeps the focus here, in contrast to the test of typed text, so the engine must
    // learn of 42 from the typing itself and not from leaving the box.
    QTest::keyClicks(form->Edit3, "42");
    EXPECT_EQ(form->Engine().Settings().Rotation.Times, 42);
}

// ---- swatches ----

TEST_F(Window, SwatchesOpenThePickerPresetToTheirColour) {
    for (TPanel* swatch : {form->ColorRect, form->FillColorRect}) {
        const TColor before = swatch->Color();
        // Cancelling comes first, since it must leave the colour as it was. The confirming round
        // then still starts from that colour, and the same preset is expected both times.
        for (const bool confirm : {false, true}) {
            TColor preset = 0;
            TModalWatch watch;
            // The handler has to be in place before the click, because the swatch's colour is
            // checked as soon as the click returns, when the dialog must already be answered. An
            // assertion failing in here leaves just this handler, and the preset then stays at 0,
            // which the check after the click reports.
            watch.Next([&](QWidget* modal) {
                auto* dialog = qobject_cast<QColorDialog*>(modal);
                ASSERT_NE(dialog, nullptr);
                preset = QColorToColor(dialog->currentColor());
                dialog->setCurrentColor(ColorToQColor(clLime));
                confirm ? dialog->accept() : dialog->reject();
            });
            QTest::mouseClick(swatch, Qt::LeftButton);
            EXPECT_EQ(preset, before) << "the picker opens on the swatch's colour";
            EXPECT_EQ(swatch->Color(), confirm ? clLime : before);
        }
    }
    // The new pen colour applies to the next stroke.
    Drag({{10, 10}, {40, 10}});
    EXPECT_EQ(form->Engine().Stroke(0).Color, clLime);
}

TEST_F(Window, ClickingTheColourLabelDoesNothing) {
    form->PageControl1->SetActivePage(0);
    Settle();
    TModalWatch watch(/*rejectOthers=*/true);
    QTest::mouseClick(form->Label7, Qt::LeftButton);
    Settle();
    EXPECT_TRUE(watch.OtherDialogs.isEmpty()) << watch.OtherDialogs.join(", ").toStdString();
    EXPECT_TRUE(watch.Texts.isEmpty());
    EXPECT_EQ(form->ColorRect->Color(), clBlue);
}

// ---- drawing through the window ----

TEST_F(Window, LeftDragDrawsRightAndMiddleClicksFill) {
    Drag({{20, 20}, {60, 20}, {60, 60}});
    EXPECT_EQ(form->Engine().StrokeCount(), 1);
    // The press is point 0 and the two moves are points 1 and 2, so the last index is 2. The
    // release at the final position adds no point.
    EXPECT_EQ(form->Engine().Stroke(0).LastIndex(), 2);
    EXPECT_GT(CountColor(Picture(), clBlue), 60);

    QTest::mouseClick(form->Image1, Qt::RightButton, {}, QPoint(200, 200));
    // The point (200, 200) lies outside the angle drawn above, so the fill floods the background
    // around it. The middle click then starts inside that red area and must recolour exactly the
    // same pixels, hence the equal counts.
    const int filled = CountColor(Picture(), clRed);
    EXPECT_GT(filled, 1000);
    form->FillColorRect->SetColor(clLime);
    QTest::mouseClick(form->Image1, Qt::MiddleButton, {}, QPoint(200, 200));
    EXPECT_EQ(CountColor(Picture(), clLime), filled);
    EXPECT_EQ(form->Engine().StrokeCount(), 1) << "fills record nothing";
}

TEST_F(Window, DoubleClickRecordsTwoOnePointStrokes) {
    // Through the window system, so the events are those a real double click makes.
    const QPoint at = form->Image1->mapTo(&form.Form(), QPoint(30, 30));
    QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(form->Engine().StrokeCount(), 2);
    // Two strokes but no ink: a stroke with a single point has no segment to draw.
    EXPECT_EQ(CountInk(Picture()), 0);
}

TEST_F(Window, LeavingARotationOrKaleidoscopeBoxRedraws) {
    Drag({{20, 20}, {60, 20}});
    for (TSpinEdit* box :
         {form->RotateDegUD, form->RotateTimesUD, form->MirrorStartUD, form->MirrorAngleUD}) {
        FocusBox(box);
        // The fill has to be made while the box still has the focus. If the focus left earlier,
        // the redraw would come before the fill, and the red would survive although the handler
        // had run.
        QTest::mouseClick(form->Image1, Qt::RightButton, {}, QPoint(200, 200));
        ASSERT_GT(CountColor(Picture(), clRed), 0);
        form->UndoBtn->setFocus(Qt::TabFocusReason); // leaving the box
        Settle();
        EXPECT_EQ(CountColor(Picture(), clRed), 0) << box->objectName().toStdString();
    }
    // The pen width box has no handler.
    FocusBox(form->WidthUD);
    QTest::mouseClick(form->Image1, Qt::RightButton, {}, QPoint(200, 200));
    form->UndoBtn->setFocus(Qt::TabFocusReason);
    Settle();
    EXPECT_GT(CountColor(Picture(), clRed), 0);
}

TEST_F(Window, WheelStepsOnlyTheBoxThatHasTheFocus) {
    Drag({{20, 20}, {60, 20}});
    // Turns the wheel the way the window system does, over the edit box and over the arrows.
    const auto turnWheel = [&](TSpinEdit* box, int notches) {
        // One call turns the wheel twice, once over the text and once near the right edge where
        // the arrows are. A focused box therefore moves two steps per call.
        for (const QPoint at : {box->Edit()->geometry().center(), QPoint(box->width() - 5, 5)}) {
            const QPoint inWindow = box->mapTo(&form.Form(), at);
            // Qt counts 120 units of angle for one ordinary wheel notch, so the number of notches
            // is multiplied by that. A negative number turns the other way and lowers the value.
            QWheelEvent wheel(inWindow, form->mapToGlobal(inWindow), QPoint(),
                              QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // As the window system delivers it, so that it finds its widget and gives focus as
            // a real one does; sendEvent would make it a synthetic one.
            QSpontaneKeyEvent::setSpontaneous(&wheel);
            qApp->notify(form->windowHandle(), &wheel);
        }
    };
    const struct {
        TSpinEdit* box;
        int page;
    } table[] = {{form->WidthUD, 0},
                 {form->RotateDegUD, 1},
                 {form->RotateTimesUD, 1},
                 {form->MirrorStartUD, 2},
                 {form->MirrorAngleUD, 2}};
    for (const auto& t : table) {
        const std::string name = t.box->objectName().toStdString();
        // The page has to be in front, since the event is sent to the window and Qt looks for the
        // widget under the position; a box on a hidden page would not be found.
        form->PageControl1->SetActivePage(t.page);
        form->RefreshBtn->setFocus(Qt::MouseFocusReason);
        Settle();
        QTest::mouseClick(form->Image1, Qt::RightButton, {}, QPoint(200, 200));
        const int filled = CountColor(Picture(), clRed);
        ASSERT_GT(filled, 0);
        const int before = t.box->Position();

        turnWheel(t.box, 1);
        Settle();
        EXPECT_EQ(t.box->Position(), before) << name;
        EXPECT_EQ(QApplication::focusWidget(), form->RefreshBtn) << name;
        // Checks for a hidden change of focus. Had the wheel put the focus into the box, leaving
        // it now would redraw and remove the fill in the rotation and kaleidoscope boxes.
        form->UndoBtn->setFocus(Qt::TabFocusReason);
        Settle();
        EXPECT_EQ(CountColor(Picture(), clRed), filled) << name << ": the fill is kept";

        // With the focus the wheel steps as usual, once over each part.
        FocusBox(t.box);
        // The value 5 and the result 3 lie inside the range of each of the five boxes, the pen
        // width's 1 to 10 included, so neither step is cut off: 5 becomes 4 over the text and 3
        // over the arrows.
        t.box->setValue(5);
        turnWheel(t.box, -1);
        EXPECT_EQ(t.box->Position(), 3) << name;
    }
}

TEST_F(Window, NewRotationTakesEffectWhenTheCanvasIsPressed) {
    form->RotateCheck->setChecked(true);
    Drag({{100, 150}, {120, 150}});
    const QImage at36 = Picture();
    FocusBox(form->RotateDegUD);
    form->RotateDegUD->setValue(90);
    // Press and release are sent separately so that the picture can be taken between them. It then
    // shows what the press alone did: the focus goes to the Refresh button, the degrees box is
    // left, and its handler redraws.
    QTest::mousePress(form->Image1, Qt::LeftButton, {}, QPoint(5, 5));
    const QImage atPress = Picture();
    QTest::mouseRelease(form->Image1, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_NE(atPress, at36) << "the press redrew with the new rotation first";
    EXPECT_EQ(form->focusWidget(), form->RefreshBtn);
    QTest::mouseClick(form->RefreshBtn, Qt::LeftButton);
    // Refresh rebuilds the picture from the recorded strokes. The press and release at (5, 5) left
    // a stroke with one point and no ink, so the result must match the picture taken during the
    // press.
    EXPECT_EQ(Picture(), atPress);
}

// Drawn under a group from the Pattern page, the canvas is what a rebuild makes of the strokes.
TEST_F(Window, ADrawingUnderAPatternEqualsItsRebuild) {
    TPatternPage& page = *form->PatternPage;
    // The group's number is used as its row in the list, so the order of the rows has to follow
    // the order of the groups.
    page.GroupBox->setCurrentIndex(int(TPatternGroupId::P4));
    EXPECT_FALSE(page.SecondUD->isEnabled()) << "a square cell has one length";
    EXPECT_FALSE(page.AngleUD->isEnabled());
    page.GroupBox->setCurrentIndex(int(TPatternGroupId::Pgg));
    // The cell sizes are set after the group is chosen, because the second length can be edited
    // only for groups that allow two different lengths, as the checks before and after show.
    page.SizeUD->setValue(60);
    page.SecondUD->setValue(44);
    EXPECT_TRUE(page.SecondUD->isEnabled());
    EXPECT_FALSE(page.AngleUD->isEnabled()) << "a rectangular cell has no angle";
    QTest::mouseClick(page.ActivateCheck, Qt::LeftButton);
    ASSERT_TRUE(page.ActivateCheck->isChecked());
    EXPECT_TRUE(form->Engine().Settings().Pattern.Active);
    Drag({{100, 150}, {120, 160}, {111, 190}});
    const QImage live = Picture();
    // The same drag in a second window without a pattern gives the ink of a single copy. A cell of
    // 60 x 44 fits about 68 times into a canvas of 425 x 425, and this group puts four copies into
    // each cell, so a factor of 40 leaves ample room for overlaps and cut-off edges.
    EXPECT_GT(CountInk(live), 40 * CountInk([&] {
                                  TWindowFixture plain;
                                  EXPECT_TRUE(plain.Show());
                                  plain.Drag({{100, 150}, {120, 160}, {111, 190}});
                                  return plain.Picture();
                              }()));
    QTest::mouseClick(form->RefreshBtn, Qt::LeftButton);
    EXPECT_EQ(Picture(), live);
}

TEST_F(Window, PenWidthTakesEffectAtTheNextStroke) {
    Drag({{20, 20}, {80, 20}});
    const int ink = CountInk(Picture());
    form->WidthUD->setValue(10);
    QTest::mouseClick(form->RefreshBtn, Qt::LeftButton);
    EXPECT_EQ(CountInk(Picture()), ink) << "drawn strokes keep their width";
    Drag({{20, 200}, {80, 200}});
    // Each stroke carries the width it was drawn with: 3 is the box's starting value, and 10 was
    // set between the two drags.
    EXPECT_EQ(form->Engine().Stroke(0).PenWidth, 3);
    EXPECT_EQ(form->Engine().Stroke(1).PenWidth, 10);
}

TEST_F(Window, KaleidoscopeValuesApplyFromTheNextLeftPress) {
    form->KaleidoscopeCheck->setChecked(true);
    Drag({{10, 10}, {30, 12}});
    // The fan divides the full circle by the angle between mirrors: 360 / 30 = 12 with the
    // starting angle, and 360 / 90 = 4 after the change.
    EXPECT_EQ(form->Engine().MirrorFan().MirrorCount, 12);
    form->MirrorAngleUD->setValue(90);
    QTest::mouseClick(form->RefreshBtn, Qt::LeftButton);
    EXPECT_EQ(form->Engine().MirrorFan().MirrorCount, 12) << "Refresh keeps the last press's fan";
    // A drag with one point is just a press and a release, which is enough to derive the fan anew.
    Drag({{10, 10}});
    EXPECT_EQ(form->Engine().MirrorFan().MirrorCount, 4);
}

TEST_F(Window, CommandsAndCheckBoxesRedraw) {
    Drag({{20, 20}, {60, 20}});
    Drag({{20, 80}, {60, 80}});
    // Puts a fresh red area on the canvas before each command. The command redraws from the
    // recorded strokes, where the fill is absent, so no red afterwards proves that a redraw took
    // place.
    const auto fill = [&] {
        QTest::mouseClick(form->Image1, Qt::RightButton, {}, QPoint(300, 300));
    };

    fill();
    QTest::mouseClick(form->RefreshBtn, Qt::LeftButton);
    EXPECT_EQ(CountColor(Picture(), clRed), 0);

    // The page is brought to the front before its check boxes are clicked, so that the clicks land
    // on visible controls.
    form->PageControl1->SetActivePage(2);
    Settle();
    fill();
    QTest::mouseClick(form->Showborders, Qt::LeftButton);
    EXPECT_EQ(CountColor(Picture(), clRed), 0);
    // Gray is the colour of the guides. They appear although the kaleidoscope is still switched
    // off, because the mirrors are worked out at a left press whether or not it is active.
    EXPECT_GT(CountColor(Picture(), clGray), 0) << "a fan was derived at the last press";

    fill();
    QTest::mouseClick(form->KaleidoscopeCheck, Qt::LeftButton);
    EXPECT_EQ(CountColor(Picture(), clRed), 0);
    form->PageControl1->SetActivePage(1);
    Settle();
    fill();
    QTest::mouseClick(form->RotateCheck, Qt::LeftButton);
    EXPECT_EQ(CountColor(Picture(), clRed), 0);

    QTest::mouseClick(form->UndoBtn, Qt::LeftButton);
    EXPECT_EQ(form->Engine().StrokeCount(), 1);
    QTest::mouseClick(form->ResetBtn, Qt::LeftButton);
    EXPECT_EQ(form->Engine().StrokeCount(), 0);
    EXPECT_EQ(CountColor(Picture(), clBlue), 0);
    EXPECT_GT(CountColor(Picture(), clGray), 0) << "Clear keeps the guides";
}

TEST_F(Window, RedrawsShowTheHourGlassAndClearDoesNot) {
    form->Showborders->setChecked(true); // so that every redraw and Clear draws lines
    Drag({{20, 20}, {60, 20}});
    bool sawHourGlass = false;
    // The observer is called while lines are being drawn, which is the only moment the waiting
    // cursor can be seen: by the time a command returns, it has been taken off again. One line
    // seen under that cursor is enough to set the flag.
    form->Canvas().SetLineObserver([&](const TLine&, const TPen&) {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        sawHourGlass |= cursor && cursor->shape() == Qt::WaitCursor;
    });
    const struct {
        const char* command;
        std::function<void()> run;
        bool hourGlass;
    } table[] = {
        {"Refresh", [&] { QTest::mouseClick(form->RefreshBtn, Qt::LeftButton); }, true},
        {"Undo", [&] { QTest::mouseClick(form->UndoBtn, Qt::LeftButton); }, true},
        {"resize", [&] { form->resize(form->width() - 40, form->height() - 30); }, true},
        {"Clear", [&] { QTest::mouseClick(form->ResetBtn, Qt::LeftButton); }, false},
    };
    for (const auto& t : table) {
        sawHourGlass = false;
        t.run();
        Settle();
        EXPECT_EQ(sawHourGlass, t.hourGlass) << t.command;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << t.command << " restores it";
    }
    // The observer refers to a local variable of this test, while the window lives on until the
    // fixture is destroyed. It has to be removed before that variable goes.
    form->Canvas().SetLineObserver(nullptr);
}

TEST_F(Window, UndoFromTheKeyboardDuringADragEndsIt) {
    QTest::mousePress(form->Image1, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(form->Image1, QPoint(40, 20));
    form->UndoBtn->setFocus(Qt::TabFocusReason);
    // The space bar works the button while the mouse button is still held over the canvas. Undo
    // drops the unfinished stroke, and the move and release that follow must neither continue it
    // nor begin another.
    QTest::keyClick(form->UndoBtn, Qt::Key_Space);
    QTest::mouseMove(form->Image1, QPoint(80, 80));
    QTest::mouseRelease(form->Image1, Qt::LeftButton, {}, QPoint(80, 80));
    EXPECT_EQ(form->Engine().StrokeCount(), 0);
    EXPECT_EQ(CountInk(Picture()), 0);
}

// A mouse event straight to the canvas at any position, also one no screen has (a broken
// driver's, a synthetic one's).
void SendMouse(QWidget* to, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons held) {
    // The button is the one that changed, and the held buttons are the state after the event. A
    // move thus names no button but holds the left one, and a release names the left one and holds
    // none. The event is handled before the call returns, so a local object is enough.
    QMouseEvent event(type, at, at, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

TEST_F(Window, FarOffPositionsLandOnTheirOwnSideOfTheCanvas) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double at;
        // The side of the canvas the point lies on; 0 for NaN, which counts as pixel 0.
        int side;
    } table[] = {
        {"2^31", 2147483648.0, +1},
        {"-2^31 - 1", -2147483649.0, -1},
        {"1e18", 1e18, +1},
        {"-1e18", -1e18, -1},
        {"infinity", inf, +1},
        {"-infinity", -inf, -1},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), 0},
    };
    // About a million pixels: well beyond the canvas, yet far below the int limits, so the check
    // accepts a position that was limited on its way in, whatever exact limit is used.
    constexpr int kFar = 1 << 20;
    const QPoint c = Centre();
    const auto expectSide = [&](const TOffset& p, int side) {
        if (side > 0) {
            EXPECT_GT(p.X, kFar);
            EXPECT_GT(p.Y, kFar);
        } else if (side < 0) {
            EXPECT_LT(p.X, -kFar);
            EXPECT_LT(p.Y, -kFar);
        } else {
            // Points are stored relative to the canvas centre, so pixel 0 becomes the negated
            // centre: with a centre of (212, 212) it is (-212, -212).
            EXPECT_EQ(QPointF(p.X, p.Y), QPointF(-c));
        }
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.name);
        // Clearing first leaves exactly one stroke per row, so index 0 is the stroke of this row.
        QTest::mouseClick(form->ResetBtn, Qt::LeftButton);
        const QPointF far(t.at, t.at);
        // Pressed far off, then dragged in and back out again.
        SendMouse(form->Image1, QEvent::MouseButtonPress, far, Qt::LeftButton, Qt::LeftButton);
        SendMouse(form->Image1, QEvent::MouseMove, {40, 40}, Qt::NoButton, Qt::LeftButton);
        SendMouse(form->Image1, QEvent::MouseMove, {60, 60}, Qt::NoButton, Qt::LeftButton);
        SendMouse(form->Image1, QEvent::MouseMove, far, Qt::NoButton, Qt::LeftButton);
        SendMouse(form->Image1, QEvent::MouseButtonRelease, far, Qt::LeftButton, Qt::NoButton);
        ASSERT_EQ(form->Engine().StrokeCount(), 1);
        const TSegments& stroke = form->Engine().Stroke(0);
        // The press and three moves make points 0 to 3. Points 0 and 3 are the far ones, and the
        // two between them lie on the canvas.
        ASSERT_EQ(stroke.LastIndex(), 3);
        expectSide(stroke.Points[0], t.side);
        expectSide(stroke.Points[3], t.side);
        // The last segment heads from (60, 60) towards its own side.
        const QImage picture = Picture();
        const QPoint beyond = t.side > 0 ? QPoint(66, 66) : QPoint(54, 54);
        EXPECT_EQ(PixelAt(picture, beyond.x(), beyond.y()), clBlue);
        if (t.side != 0) {
            // The points lie on one diagonal. With the far point to the lower right, the line
            // covers it from 40 outwards, so (30, 30) stays white; with the far point to the upper
            // left it covers it from 60 downwards, so (70, 70) does. A flipped sign would paint
            // across the drawing to the wrong edge.
            const QPoint across = t.side > 0 ? QPoint(30, 30) : QPoint(70, 70);
            EXPECT_EQ(PixelAt(picture, across.x(), across.y()), clWhite) << "not back across";
        }
    }
    // Fills far off touch nothing.
    const QImage before = Picture();
    for (const auto& t : table)
        for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
            // NaN counts as pixel 0, which is on the canvas, so a fill there would really change
            // the picture and does not belong in this check.
            if (t.side == 0) continue;
            SendMouse(form->Image1, QEvent::MouseButtonPress, {t.at, t.at}, b, b);
            SendMouse(form->Image1, QEvent::MouseButtonRelease, {t.at, t.at}, b, Qt::NoButton);
        }
    EXPECT_EQ(Picture(), before);
}

// ---- the error report ----

class Thrower : public QObject {
public:
    bool event(QEvent* e) override {
        // Throws from inside event delivery, the way a failing handler would. Other events go on
        // to the base class, so the object otherwise behaves normally.
        if (e->type() == QEvent::User) throw EWriteError(QStringLiteral("Stream write error"));
        return QObject::event(e);
    }
};

TEST_F(Window, ErrorsAreReportedAndTheProgramGoesOn) {
    for (const bool throughEventLoop : {true, false}) {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        TModalWatch watch;
        watch.Next([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        if (throughEventLoop) {
            Thrower thrower;
            QEvent event(QEvent::User);
            // Qt passes this through the application object's notify function, so the error must
            // be caught and reported there. Were it to come out of this call, the test would end
            // with the exception.
            QCoreApplication::sendEvent(&thrower, &event);
        } else {
            bool after = false;
            // The second way in: the handler is wrapped directly, without the event loop. Both
            // ways must give the same title and icon, and differ just in the message of the error
            // thrown.
            Guarded([&] {
                throw EFCreateError(QStringLiteral("Cannot create file /x"));
                after = true;
            });
            EXPECT_FALSE(after) << "the rest of the handler is skipped";
        }
        EXPECT_EQ(title, QStringLiteral("Skrivel 2"));
        EXPECT_EQ(text, throughEventLoop ? QStringLiteral("Stream write error")
                                         : QStringLiteral("Cannot create file /x"));
        EXPECT_EQ(icon, QMessageBox::Critical);
    }
    Drag({{20, 20}, {60, 20}});
    EXPECT_EQ(form->Engine().StrokeCount(), 1) << "still drawing";
}

// ---- resizing ----

class Resizing : public Window {
protected:
    // Sizes the window frame included, as the layout proportions count it.
    void ResizeOuter(int width, int height) { form.ResizeOuter(width, height); }

    // Returns rounded copies, because a resize rescales the points held by the engine. A reference
    // taken before it would show the new values and leave nothing to compare with.
    std::vector<TStrokePoint> Points(std::int32_t stroke) {
        std::vector<TStrokePoint> points;
        const TSegments& s = form->Engine().Stroke(stroke);
        for (std::size_t j = 0; j < s.Points.size(); ++j)
            points.push_back(WholePoint(s.Points[j]));
        return points;
    }

    // The window is taken out of its maximised state first, so that it can be given a size. At 640
    // x 483 the layout fractions give exactly the numbers of the fixed layout, which makes the
    // expected values in these tests whole and easy to derive.
    void SetUp() override {
        Window::SetUp();
        form->showNormal();
        Settle();
        ResizeOuter(640, 483);
        ASSERT_EQ(form->OuterSize(), QSize(640, 483));
    }
};

TEST_F(Resizing, DesignSizePutsTheCanvasAtItsDesignPlace) {
    EXPECT_EQ(form->Image1->geometry(), QRect(200, 12, 425, 425));
    EXPECT_EQ(Centre(), QPoint(212, 212));
}

TEST_F(Resizing, GrowAndShrinkBackKeepsTheDrawing) {
    Drag({{100, 100}, {150, 120}, {300, 300}});
    const std::vector<TStrokePoint> before = Points(0);
    ResizeOuter(1280, 966);
    EXPECT_EQ(form->Image1->geometry(), QRect(400, 24, 850, 850));
    // Doubling the window doubles the canvas from 425 to 850 pixels, and offsets from the centre
    // with it: x 300 lies 88 right of centre 212, and becomes 176.
    EXPECT_EQ(Points(0)[2].X, 2 * before[2].X);
    ResizeOuter(640, 483);
    const std::vector<TStrokePoint> after = Points(0);
    for (std::size_t j = 0; j < before.size(); ++j) {
        // Whole pixels are compared after scaling up and back down, so rounding may shift a
        // coordinate by one.
        EXPECT_NEAR(after[j].X, before[j].X, 1);
        EXPECT_NEAR(after[j].Y, before[j].Y, 1);
    }
}

TEST_F(Resizing, ACanvasThatCannotBeHadIsReportedOnceAndDrawingGoesOn) {
    Drag({{100, 100}, {150, 120}});
    const QImage before = Picture();
    // Declared outside the block, so the messages collected under the limit can be read after the
    // limit has been lifted.
    TModalWatch watch;
    {
        TMemoryLimit limit(384 << 20);
        if (!limit.Active()) GTEST_SKIP() << "no memory limit in this build";
        // 17001 x 17001 pixels, over 1 GB, from either window size.
        ASSERT_EQ(form->Engine().CanvasPlace(QSize(25601, 19321)).size(), QSize(17001, 17001));
        ASSERT_EQ(form->Engine().CanvasPlace(QSize(25602, 19321)).size(), QSize(17001, 17001));
        ResizeOuter(25601, 19321);
        ResizeOuter(25602, 19321);
    }
    ASSERT_EQ(watch.Texts.size(), 1) << watch.Texts.join(" | ").toStdString();
    EXPECT_EQ(watch.Texts[0], "Not enough memory for a 17001 x 17001 canvas");
    // The old canvas stays in use when the new one cannot be had, so both its size and its pixels
    // are unchanged.
    EXPECT_EQ(form->Canvas().Width(), 425);
    EXPECT_EQ(Picture(), before);
    ResizeOuter(640, 483);
    Drag({{10, 10}, {60, 10}});
    EXPECT_EQ(form->Engine().StrokeCount(), 2) << "still drawing";
}

// ---- memory running out ----

// Takes, untouched, all the address space a limit leaves and all the room the allocator already
// has, but `room` bytes of address space, and gives it all back when destroyed. The allocator's
// room is its heaps' free and reserved space, one heap for each of the first threads: left to the
// stroke, it would take millions of moves to fill on a machine with many cores and few on one
// with two.
class TAddressSpaceHog {
public:
    explicit TAddressSpaceHog(std::size_t room) {
        // Before anything is taken: the lists must not need memory while it is running out.
        blocks_.reserve(1 << 12);
        taken_.reserve(1 << 16);
        // Sets aside the room that is to be left over before anything else is taken. Once the rest
        // is used up, it is given back below, so the amount free in the end does not depend on the
        // machine.
        void* spare = Map(room);
        // Takes the largest blocks first and halves the size whenever no more fit, from 1 GiB down
        // to 64 KiB. This uses up the space in few steps, and even small gaps between mappings are
        // filled.
        for (std::size_t block = std::size_t(1) << 30; block >= (64 << 10); block /= 2)
            while (void* p = Map(block))
                blocks_.push_back({p, block});
        // Drains the allocator's own free room in the same way, from 1 MiB down to 16 bytes. The
        // loop stops at the reserved capacity, so that adding a pointer to the list cannot itself
        // need memory.
        for (std::size_t block = std::size_t(1) << 20; block >= 16; block /= 2)
            while (taken_.size() < taken_.capacity())
                if (void* p = std::malloc(block))
                    taken_.push_back(p);
                else
                    break;
        if (spare) munmap(spare, room);
    }
    ~TAddressSpaceHog() {
        for (void* p : taken_)
            std::free(p);
        for (const auto& [p, size] : blocks_)
            munmap(p, size);
    }
    // The object owns its blocks and frees them when destroyed. A copy would free the same ones a
    // second time.
    TAddressSpaceHog(const TAddressSpaceHog&) = delete;
    TAddressSpaceHog& operator=(const TAddressSpaceHog&) = delete;

private:
    static void* Map(std::size_t bytes) {
        // Anonymous memory that is not written to takes address space but no real pages, so the
        // limit can be used up without loading the machine. The failure value of the call is
        // turned into null so that the loops can test it directly.
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }

    // The size is kept with the address because unmapping needs it. Blocks from malloc are freed
    // by address alone.
    std::vector<std::pair<void*, std::size_t>> blocks_;
    std::vector<void*> taken_;
};

TEST_F(Window, MemoryRunningOutEndsTheStrokeKeepsTheDrawingAndSaysSo) {
    Drag({{100, 100}, {150, 120}});
    const int inkBefore = CountColor(Picture(), clBlue);
    TModalWatch watch;
    long moves = 0;
    {
        TMemoryLimit limit(256 << 20);
        if (!limit.Active()) GTEST_SKIP() << "no memory limit in this build";
        // Checked before memory is used up: the message box shown later has to work while nearly
        // nothing is free, and the same check at the end shows that the reserve has been set up
        // again.
        ASSERT_TRUE(TApplication::HasReserve());
        // Room for some 30,000 points (16 bytes each), whatever the machine.
        TAddressSpaceHog hog(512 << 10);
        QTest::mousePress(form->Image1, Qt::LeftButton, {}, {50, 50});
        // Back and forth until the stroke's points have no room to grow.
        while (form->Engine().Drawing() && moves < 1'000'000) {
            ++moves;
            QTest::mouseMove(form->Image1, moves % 2 ? QPoint(50, 250) : QPoint(60, 50));
        }
        // Sent after the stroke has already been ended, as a user would still let go of the
        // button. The count of 2 below shows that it adds nothing.
        QTest::mouseRelease(form->Image1, Qt::LeftButton, {}, {60, 50});
    }
    std::printf("memory ran out after %ld moves\n", moves);
    ASSERT_EQ(watch.Texts.size(), 1) << watch.Texts.join(" | ").toStdString();
    EXPECT_EQ(watch.Texts[0], "Not enough memory to go on with this stroke");
    EXPECT_EQ(watch.Icons[0], QMessageBox::Critical);
    EXPECT_FALSE(form->Engine().Drawing());
    // The stroke so far is kept and shown.
    ASSERT_EQ(form->Engine().StrokeCount(), 2);
    EXPECT_GT(form->Engine().Stroke(1).Points.size(), 1000u);
    EXPECT_GT(CountColor(Picture(), clBlue), inkBefore);

    // Drawing goes on, and the reserve is back for the next time.
    Drag({{200, 200}, {220, 240}});
    EXPECT_EQ(form->Engine().StrokeCount(), 3);
    EXPECT_TRUE(TApplication::HasReserve());
    // Still one message: the stroke drawn afterwards succeeded without another report.
    EXPECT_EQ(watch.Texts.size(), 1);
}

TEST_F(Resizing, WidthOnlyScalesX) {
    Drag({{112, 112}, {312, 312}});
    ResizeOuter(1280, 483);
    const TStrokePoint p = Points(0)[0];
    // The centre is (212, 212), so the first point lies at (-100, -100). Doubling the width alone
    // scales x by 2 to -200 and leaves y at -100.
    EXPECT_EQ(p.X, -200);
    EXPECT_EQ(p.Y, -100);
}

} // namespace
} // namespace skrivel

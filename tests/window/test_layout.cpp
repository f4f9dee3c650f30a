// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ApplicationInfo.h"
#include "app/TForm1.h"
#include "caption/TSystemCaptionMetrics.h"
#include "caption/UMakeCaption.h"
#include "testkit/core/Pixels.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TControls.h"
#include "widgets/TImageControl.h"
#include "widgets/TPageControl.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace skrivel {
namespace {

// ---- the window's frame ----

// Stands in for a window manager, which the offscreen platform lacks: a frame round the normal
// window and another round the maximised one, and, as such a manager does, the new frame is
// reported only some time after the state change: at the next move, or after the resize with
// no event of its own.
class FramedForm : public TForm1 {
public:
    enum class Report { AtMove, AfterResize };

    QMargins normal, maximised;
    Report report = Report::AtMove;
    QMargins frame; // as reported now

    void Frame(QMargins now) {
        normal = frame = now;
        pending_ = false;
    }

protected:
    QMargins WindowFrame() const override { return frame; }

    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowStateChange) pending_ = true;
        if (e->type() == QEvent::Move && report == Report::AtMove) Catch();
        return TForm1::event(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        TForm1::resizeEvent(e);
        if (report == Report::AfterResize) Catch();
    }

private:
    void Catch() {
        if (!pending_) return;
        pending_ = false;
        frame = isMaximized() ? maximised : normal;
    }
    bool pending_ = false;
};

// Where the fixed layout's fractions put the canvas in a window of this outer size.
QRect DesignPlace(QSize outer) {
    const auto at = [](int size, int part, int whole) {
        return int(std::nearbyint(double(size) * part / whole));
    };
    return QRect(at(outer.width(), 200, 640), at(outer.height(), 12, 483),
                 at(outer.width(), 425, 640), at(outer.height(), 425, 483));
}

const QMargins kNormalFrame{1, 20, 1, 5};
const QMargins kMaximisedFrame{0, 19, 0, 0};

// The real window inside a stand-in frame: normal and maximised frames as a window manager
// draws them, the new one reported at the next move.
class FramedWindow : public ::testing::Test {
protected:
    FramedWindow() : owned(std::make_unique<FramedForm>()), framed(*owned), form(std::move(owned)) {
        framed.Frame(kNormalFrame);
        framed.maximised = kMaximisedFrame;
    }

    // Waits for the window to settle on its frame: the frame may come with no event at all.
    bool SettlesOn(QRect canvas) {
        return QTest::qWaitFor([&] { return form->Image1->geometry() == canvas; }, 5000);
    }

    std::unique_ptr<FramedForm> owned;
    FramedForm& framed;
    TWindowFixture form;
};

struct FrameCase {
    const char* name;
    FramedForm::Report report;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

// The same, the new frame reported either way.
class Frame : public FramedWindow, public ::testing::WithParamInterface<FrameCase> {
protected:
    Frame() { framed.report = GetParam().report; }

    void ExpectDesignOuterSize() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->OuterSize() == QSize(640, 483); }, 5000))
            << form->OuterSize().width() << 'x' << form->OuterSize().height();
        EXPECT_EQ(form->size(), QSize(638, 458));
        EXPECT_TRUE(SettlesOn(TForm1::kDesignImage));
        EXPECT_EQ(form.Picture().size(), QSize(425, 425));
    }
};

TEST_P(Frame, MaximisedCanvasFollowsTheFrameReportedAfterTheResize) {
    ASSERT_TRUE(form.Show());
    ASSERT_TRUE(form->isMaximized());
    // The case is only worth testing where the two frames put the canvas apart.
    ASSERT_NE(DesignPlace(form->size().grownBy(kMaximisedFrame)),
              DesignPlace(form->size().grownBy(kNormalFrame)));
    const QRect place = DesignPlace(form->size().grownBy(kMaximisedFrame));
    EXPECT_TRUE(SettlesOn(place)) << "canvas " << form->Image1->x() << ',' << form->Image1->y()
                                  << ' ' << form->Image1->width() << 'x' << form->Image1->height();
    EXPECT_EQ(form->OuterSize(), form->size().grownBy(kMaximisedFrame));
    EXPECT_EQ(form.Picture().size(), place.size());
    EXPECT_EQ(form->Engine().Centre(), QPoint(place.width() / 2, place.height() / 2));
}

TEST_P(Frame, RestoredWindowHasTheDesignOuterSize) {
    ASSERT_TRUE(form.Show());
    form->showNormal();
    ExpectDesignOuterSize();
}

TEST_P(Frame, RestoredWindowHasTheDesignOuterSizeWhenFramedOnlyAfterStartUp) {
    framed.Frame({});
    ASSERT_TRUE(form.Show());
    framed.normal = kNormalFrame;
    form->showNormal();
    ExpectDesignOuterSize();
}

INSTANTIATE_TEST_SUITE_P(
    Reports, Frame,
    ::testing::Values(FrameCase{"WithAMove", FramedForm::Report::AtMove},
                      FrameCase{"WithNoEvent", FramedForm::Report::AfterResize}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST_F(FramedWindow, ASizeTheUserChoseStaysWhenTheFrameChanges) {
    ASSERT_TRUE(form.Show());
    form->showNormal();
    TWindowFixture::Settle();
    form->resize(700, 500);
    TWindowFixture::Settle();
    framed.Frame({3, 30, 3, 3});
    QMoveEvent moved(form->pos(), form->pos());
    QCoreApplication::sendEvent(&form.Form(), &moved);
    TWindowFixture::Settle();
    EXPECT_EQ(form->size(), QSize(700, 500));
    EXPECT_EQ(form->Image1->geometry(), DesignPlace(QSize(706, 533)));
}

TEST_F(FramedWindow, MovingWithTheSameFrameRedrawsNothing) {
    ASSERT_TRUE(form.Show());
    form.Drag({{20, 20}, {60, 20}});
    form.Click(Qt::RightButton, {200, 200});
    const QImage filled = form.Picture();
    ASSERT_GT(CountColor(filled, clRed), 0);
    QMoveEvent moved(form->pos(), form->pos());
    QCoreApplication::sendEvent(&form.Form(), &moved);
    QTest::qWait(300); // past the frame's settling
    EXPECT_EQ(form.Picture(), filled) << "the fill survives";

    // A changed frame lays out again, and the relayout redraws.
    framed.frame = {0, 0, 0, 0};
    QCoreApplication::sendEvent(&form.Form(), &moved);
    EXPECT_EQ(form->Image1->geometry(), DesignPlace(form->size()));
    EXPECT_EQ(CountColor(form.Picture(), clRed), 0);
}

TEST_F(FramedWindow, CaptionIsMeasuredByTheSettledFrame) {
    // A stale frame with a wider border and taller title strip than the settled one leaves
    // less room for blanks.
    framed.Frame({4, 30, 4, 4});
    framed.report = FramedForm::Report::AfterResize;
    ASSERT_TRUE(form.Show());
    const auto captionBy = [&](QMargins frame) {
        QWidget probe;
        probe.resize(form->width(), 100);
        MakeCaption(kApplicationTitle, kAttribution, &probe, TSystemCaptionMetrics(frame));
        return probe.windowTitle();
    };
    const QString settled = captionBy(kMaximisedFrame);
    ASSERT_NE(settled, captionBy({4, 30, 4, 4}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->windowTitle() != "Skrivel5"; }, 5000));
    EXPECT_EQ(form->windowTitle().toStdString(), settled.toStdString());
}

// ---- texts in the fallback face ----

class Texts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(form.Show()); }
    // Shows a page, so that its controls are laid out as the user sees them.
    void Open(int page) {
        form->PageControl1->SetActivePage(page);
        TWindowFixture::Settle();
    }

    TWindowFixture form;
};

TEST_F(Texts, EverySpinBoxShowsEveryValueOfItsRangeInFull) {
    const struct {
        const char* name;
        TSpinEdit* box;
        int page;
        int designWidth;
    } table[] = {{"WidthUD", form->WidthUD, 0, 45},
                 {"RotateDegUD", form->RotateDegUD, 1, 45},
                 {"RotateTimesUD", form->RotateTimesUD, 1, 45},
                 {"MirrorStartUD", form->MirrorStartUD, 2, 37},
                 {"MirrorAngleUD", form->MirrorAngleUD, 2, 37}};
    for (const auto& t : table) {
        Open(t.page);
        QLineEdit* edit = t.box->Edit();
        // The line edit keeps 2 pixels each side of its text, and the cursor takes one after it.
        const int available =
            edit->contentsRect().marginsRemoved(edit->textMargins()).width() - 2 * 2;
        int widest = 0;
        QString widestText;
        for (int v = t.box->minimum(); v <= t.box->maximum(); ++v) {
            t.box->setValue(v);
            const int w = edit->fontMetrics().horizontalAdvance(edit->text());
            if (w > widest) widest = w, widestText = edit->text();
        }
        EXPECT_GE(available, widest + 1) << t.name << " cuts \"" << widestText.toStdString() << '"';
        if (t.box->width() > t.designWidth) {
            EXPECT_EQ(available, widest + 1) << t.name << " widened no more than it must";
        }
        EXPECT_TRUE(t.box->parentWidget()->rect().contains(t.box->geometry())) << t.name;
    }
}

// The part of a label that its text covers, trailing blanks left out.
QRect TextRect(const QLabel* label) {
    QString text = label->text();
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return QRect(label->x() + label->margin(), label->y(),
                 label->fontMetrics().horizontalAdvance(text), label->height());
}

TEST_F(Texts, EveryLabelAndCheckBoxShowsItsWholeText) {
    const QWidget* pages[] = {form->TabSheet1, form->TabSheet2, form->TabSheet3};
    int checked = 0;
    for (int p = 0; p < 3; ++p) {
        Open(p);
        const QList<QWidget*> controls =
            pages[p]->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* control : controls) {
            QRect covered = control->geometry();
            std::string name;
            if (auto* label = qobject_cast<QLabel*>(control)) {
                name = label->text().toStdString();
                const QFontMetrics metrics = label->fontMetrics();
                EXPECT_GE(label->height(), metrics.height()) << name;
                if (label->wordWrap()) {
                    EXPECT_LE(label->heightForWidth(label->width()), label->height()) << name;
                    for (const QString& word : label->text().split(QLatin1Char(' ')))
                        EXPECT_LE(metrics.horizontalAdvance(word), label->contentsRect().width())
                            << name;
                } else {
                    covered = TextRect(label);
                    EXPECT_LE(covered.width(), label->contentsRect().width()) << name;
                }
            } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
                name = check->text().toStdString();
                EXPECT_GE(check->width(), check->sizeHint().width()) << name;
                EXPECT_GE(check->height(), check->sizeHint().height()) << name;
            } else {
                continue;
            }
            ++checked;
            // No control lies over the text; the later control would be drawn on top.
            for (QWidget* other : controls) {
                if (other == control) continue;
                EXPECT_FALSE(other->geometry().intersects(covered))
                    << name << " under " << other->metaObject()->className();
            }
        }
    }
    // Seven labels and five check boxes, the two keeping switches among them.
    EXPECT_EQ(checked, 12);
}

TEST_F(Texts, EveryButtonShowsItsWholeText) {
    for (QPushButton* button :
         {form->ResetBtn, form->UndoBtn, form->SaveBtn, form->PrintBtn, form->RefreshBtn})
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
}

// ---- tab rows ----

// The tabs' rows from the top, each left to right, as indexes.
std::vector<std::vector<int>> RowsOf(const TPageControl& pages) {
    std::map<int, std::map<int, int>> byTop;
    for (int i = 0; i < pages.PageCount(); ++i)
        byTop[pages.TabRect(i).top()][pages.TabRect(i).left()] = i;
    std::vector<std::vector<int>> rows;
    for (const auto& [top, row] : byTop) {
        rows.emplace_back();
        for (const auto& [left, index] : row)
            rows.back().push_back(index);
    }
    return rows;
}

TEST(TabRows, TheSelectedTabsRowSitsNextToThePage) {
    TWindowFixture form;
    ASSERT_TRUE(form.Show());
    TPageControl* pages = form->PageControl1;
    // The centre's page, added after the fixed layout's, has its tab in the first row; the
    // Pattern page's icon tab, with no room left there, ends the second.
    const std::vector<std::vector<int>> penRow{{2, 3, 5}, {0, 1, 4}}, infoRow{{0, 1, 4}, {2, 3, 5}};
    // By clicks, then by the arrow keys; each tab is selected from a tab of the other row.
    enum class By { StartUp, Click, Right, Left };
    const struct {
        const char* how;
        By by;
        int tab;
        std::vector<std::vector<int>> rows;
    } table[] = {{"Info at start-up", By::StartUp, 3, infoRow},
                 {"click Pen", By::Click, 0, penRow},
                 {"click Kaleidoscope", By::Click, 2, infoRow},
                 {"click Rotate draw", By::Click, 1, penRow},
                 {"click Info", By::Click, 3, infoRow},
                 {"Right to Centre", By::Right, 4, penRow},
                 {"Right to Pattern", By::Right, 5, infoRow},
                 {"Right to Pen", By::Right, 0, penRow},
                 {"Right to Rotate draw", By::Right, 1, penRow},
                 {"Right to Kaleidoscope", By::Right, 2, infoRow},
                 {"Left to Rotate draw", By::Left, 1, penRow}};
    pages->setFocus(Qt::TabFocusReason);
    for (const auto& t : table) {
        SCOPED_TRACE(t.how);
        if (t.by == By::Click) // where the tab is drawn now, in whichever row
            QTest::mouseClick(pages, Qt::LeftButton, {}, pages->TabRect(t.tab).center());
        else if (t.by != By::StartUp)
            QTest::keyClick(pages, t.by == By::Right ? Qt::Key_Right : Qt::Key_Left);
        const int selected = t.tab;
        EXPECT_EQ(pages->ActivePage(), pages->Page(selected));
        EXPECT_EQ(RowsOf(*pages), t.rows);
        // The bottom row meets the page; every tab keeps its caption's room and its own place.
        const QRect tab = pages->TabRect(selected);
        EXPECT_EQ(tab.bottom() + 1, pages->Page(selected)->parentWidget()->y() - 2);
        for (int i = 0; i < pages->PageCount(); ++i) {
            if (!pages->IconTab(i)) {
                EXPECT_GE(pages->TabRect(i).width(),
                          pages->fontMetrics().horizontalAdvance(pages->Caption(i)));
            }
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(pages->TabRect(i).intersects(pages->TabRect(j))) << i << ' ' << j;
        }
    }
}

} // namespace
} // namespace skrivel

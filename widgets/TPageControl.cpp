// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TPageControl.h"

#include "widgets/MousePixel.h"
#include "widgets/TAccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>

namespace skrivel {

namespace {
// Shows one page of a stack at a time under tabs that it lays out, draws and hit-tests itself. A
// change of width, font, style or pages wraps the captions into rows again, while a change of
// selection only reorders the existing rows. Pages, captions, tab rectangles and row numbers share
// one index, so they have to be filled in the same order. Painting and mouse presses both read the
// stored rectangles, which are valid only once the rows have been placed.
constexpr int kFrame = 4;      // page border inside the control
constexpr int kTabPadding = 6; // blank on each side of a caption
} // namespace

TPageControl::TPageControl(QWidget* parent) : QWidget(parent), stack_(new QStackedWidget(this)) {
    InstallAccessibleControls();
    setFocusPolicy(Qt::TabFocus);
}

QWidget* TPageControl::AddPage(const QString& caption) {
    auto* page = new TTabSheet();
    page->setAutoFillBackground(true);
    page->setAccessibleName(caption);
    // The stack takes ownership of the page, which was made without a parent.
    stack_->addWidget(page);
    captions_.push_back(caption);
    // The caption must already be in the list, as SetActivePage checks the index against its
    // length. There is no rectangle for the new tab yet; Relayout makes it next.
    if (active_ < 0) SetActivePage(0);
    Relayout();
    return page;
}

QWidget* TPageControl::Page(int index) const {
    // Null when the index is out of range, so ActivePage gives null while there are no pages.
    return stack_->widget(index);
}

void TPageControl::SetActivePage(int index) {
    if (index < 0 || index >= PageCount() || index == active_) return;
    // Set before PlaceRows, which reads it to decide which row goes last.
    active_ = index;
    stack_->setCurrentIndex(index);
    PlaceRows();
    update();
    // A screen reader hears which tab is selected now.
    QAccessibleEvent selected(this, QAccessible::Selection);
    selected.setChild(index);
    QAccessible::updateAccessibility(&selected);
}

QRect TPageControl::TabRect(int index) const {
    return tabRects_.value(index);
}

int TPageControl::TabHeight() const {
    return fontMetrics().height() + 5;
}

void TPageControl::Relayout() {
    // Rows fill left to right; a tab that does not fit starts the next row.
    const QFontMetrics fm = fontMetrics();
    const int available = std::max(width() - 4, 1);
    const int tabHeight = TabHeight();
    tabRects_.clear();
    tabRows_.clear();
    int x = 2, row = 0;
    for (const QString& caption : captions_) {
        const int w = fm.horizontalAdvance(caption) + 2 * kTabPadding;
        // A tab may reach to 2 pixels from the right edge: at width 177 the limit is 175, so of
        // tabs 60 wide the third, from 122 to 182, wraps. The test on x keeps a tab wider than the
        // control from leaving an empty row before it.
        if (x > 2 && x + w > available + 2) {
            x = 2;
            ++row;
        }
        tabRects_.push_back(QRect(x, 0, w, tabHeight));
        tabRows_.push_back(row);
        x += w;
    }
    rows_ = captions_.isEmpty() ? 1 : row + 1;
    PlaceRows();
    const int header = 2 + rows_ * tabHeight;
    stack_->setGeometry(kFrame, header + 2, std::max(width() - 2 * kFrame, 0),
                        std::max(height() - header - 2 - kFrame, 0));
    update();
}

void TPageControl::PlaceRows() {
    const int tabHeight = TabHeight();
    // With no active page the last row counts as selected, which leaves the rows in their natural
    // order.
    const int selectedRow = tabRows_.value(active_, rows_ - 1);
    // The rows are rotated, not swapped: with three rows and the selection in row 0, rows 1, 2 and
    // 0 show from top to bottom. Adding rows_ - 1 before the modulo keeps the sum from going
    // negative.
    for (int i = 0; i < tabRects_.size(); ++i) {
        // The selected tab's row comes last, next to the page.
        const int shown = (tabRows_[i] + rows_ - 1 - selectedRow) % rows_;
        tabRects_[i].moveTop(2 + shown * tabHeight);
    }
}

QSize TPageControl::sizeHint() const {
    return QSize(177, 233);
}

void TPageControl::resizeEvent(QResizeEvent*) {
    Relayout();
}

void TPageControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Relayout();
    QWidget::changeEvent(event);
}

void TPageControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Must match the header height in Relayout, or the frame and the pages drift apart.
    const int header = 2 + rows_ * TabHeight();

    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = QRect(0, header, width(), height() - header);
    frame.shape = QTabBar::RoundedNorth;
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);

    // Tabs are drawn here rather than by the style, whose tab drawing assumes a one-row bar.
    const QPalette& pal = palette();
    for (int i = 0; i < tabRects_.size(); ++i) {
        const bool selected = i == active_;
        QRect r = tabRects_[i];
        // Unselected tabs start 2 pixels lower. The selected one grows 2 pixels down over the
        // frame drawn before it, hiding the line between tab and page; its side lines stop short
        // of that overlap.
        if (!selected)
            r.adjust(0, 2, 0, 0);
        else
            r.adjust(-1, 0, 1, 2);
        painter.setPen(Qt::NoPen);
        painter.fillRect(r, selected ? pal.window() : pal.button());
        painter.setPen(pal.color(QPalette::Mid));
        painter.drawLine(r.bottomLeft() - QPoint(0, selected ? 2 : 0), r.topLeft());
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topRight(), r.bottomRight() - QPoint(0, selected ? 2 : 0));
        // Each tab's text in the colour made for its face.
        painter.setPen(pal.color(selected ? QPalette::WindowText : QPalette::ButtonText));
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, captions_[i]);
        if (selected && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = r.adjusted(3, 3, -3, -4);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

void TPageControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < tabRects_.size(); ++i) {
        if (tabRects_[i].contains(MousePixel(event->position()))) {
            SetActivePage(i);
            return;
        }
    }
}

void TPageControl::keyPressEvent(QKeyEvent* event) {
    // Without pages the modulo below would divide by zero.
    if (PageCount() == 0) return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Left:
        // Wraps round at the ends: of four pages, Left on page 0 gives (0 + 3) % 4 = 3.
        SetActivePage((active_ + PageCount() - 1) % PageCount());
        break;
    case Qt::Key_Right:
        SetActivePage((active_ + 1) % PageCount());
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TPageControl.h"

#include "widgets/MousePixel.h"
#include "widgets/TAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace skrivel {

namespace {
constexpr int kFrame = 4;      // page border inside the control
constexpr int kTabPadding = 6; // blank on each side of a caption

// An icon tab's picture: as tall as a line of the tabs' text.
int IconSide(const QFontMetrics& fm) {
    // The floor of 8 keeps the icon visible in a very small font; a line height of 17 gives 15.
    return std::max(8, fm.height() - 2);
}

// One tab of a page control; it has no widget of its own.
class TPageTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TPageTabAccessible(TPageControl* pages, int index) : pages_(pages), index_(index) {}

    // Clients reach the press action through this untyped pointer, so the cast must come first:
    // with two base classes, the action part does not start where the object does.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    // The guarded pointer turns null when the page control is destroyed, so an interface still
    // held by a client then reports itself invalid instead of reaching a dead widget.
    bool isValid() const override { return pages_ && index_ < pages_->PageCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(pages_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? pages_->Caption(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Tab rectangles are kept in the control's coordinates, while accessibility works in screen
    // coordinates, so only the corner is mapped and the size stays.
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect tab = pages_->TabRect(index_);
        return QRect(pages_->mapToGlobal(tab.topLeft()), tab.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    // Tabs are not widgets and cannot hold the focus themselves: the selected one counts as
    // focused while the page control has it.
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool selected = pages_->ActivePage() == pages_->Page(index_);
        s.selectable = true;
        s.selected = selected;
        s.focusable = true;
        s.focused = selected && pages_->hasFocus();
        s.invisible = !pages_->isVisible();
        return s;
    }
    QStringList actionNames() const override { return AccessiblePressActions(); }
    void doAction(const QString& action) override {
        if (isValid() && action == QAccessibleActionInterface::pressAction())
            pages_->SetActivePage(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TPageControl> pages_;
    int index_;
};

// The page control: its tabs, then the page that shows.
class TPageControlAccessible : public QAccessibleWidget {
public:
    explicit TPageControlAccessible(TPageControl* pages)
        : QAccessibleWidget(pages, QAccessible::PageTabList) {}
    // The tabs are registered in Qt's accessibility cache, which holds them by id, so they have to
    // be removed there.
    ~TPageControlAccessible() override {
        for (QAccessible::Id id : tabs_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return Pages()->PageCount() + 1; }
    // Tabs are created on demand and strictly in order, so that position i of tabs_ belongs to tab
    // i. With 3 pages, a first call for child 2 registers tabs 0, 1 and 2, and child 3 is the page
    // on show. Adding a page makes 3 a tab and moves the page to 4.
    QAccessibleInterface* child(int index) const override {
        const int count = Pages()->PageCount();
        if (index < 0 || index > count) return nullptr;
        if (index == count) return QAccessible::queryAccessibleInterface(Pages()->ActivePage());
        while (int(tabs_.size()) <= index) {
            auto* tab = new TPageTabAccessible(Pages(), int(tabs_.size()));
            tabs_.push_back(QAccessible::registerAccessibleInterface(tab));
        }
        return QAccessible::accessibleInterface(tabs_[std::size_t(index)]);
    }
    // Comparing pointers works because child() hands back the same registered interface at each
    // call. The search may register tabs not asked for before.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child) return i;
        return -1;
    }
    // When the control itself has the focus, the answer is the selected tab; when something inside
    // a page has it, the base class finds it.
    QAccessibleInterface* focusChild() const override {
        if (!Pages()->hasFocus()) return QAccessibleWidget::focusChild();
        const int count = Pages()->PageCount();
        for (int i = 0; i < count; ++i)
            if (Pages()->Page(i) == Pages()->ActivePage()) return child(i);
        return nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* c = child(i);
            if (c && c->rect().contains(x, y)) return c;
        }
        return nullptr;
    }

private:
    // The downcast holds because the constructor takes nothing but a TPageControl.
    TPageControl* Pages() const { return static_cast<TPageControl*>(widget()); }
    // Ids of the tabs made so far, indexed by tab; mutable because the const child() fills it.
    mutable std::vector<QAccessible::Id> tabs_;
};

} // namespace

TPageControl::TPageControl(QWidget* parent) : QWidget(parent), stack_(new QStackedWidget(this)) {
    setFocusPolicy(Qt::TabFocus);
}

QAccessibleInterface* TTabSheet::MakeAccessible() {
    return new QAccessibleWidget(this, QAccessible::PropertyPage);
}

QAccessibleInterface* TPageControl::MakeAccessible() {
    return new TPageControlAccessible(this);
}

QWidget* TPageControl::AddPage(const QString& caption, bool extra) {
    return AddPage(caption, QIcon(), extra);
}

// The stack takes ownership of the new sheet, so the returned pointer must not be deleted by the
// caller while the stack has it. The stack and the three lists grow together and share one index.
// They are filled before the first page is selected and before Relayout, which reads them all.
QWidget* TPageControl::AddPage(const QString& caption, const QIcon& icon, bool extra) {
    auto* page = new TTabSheet();
    page->setAutoFillBackground(true);
    page->setAccessibleName(caption);
    stack_->addWidget(page);
    captions_.push_back(caption);
    extra_.push_back(extra);
    icons_.push_back(icon);
    if (active_ < 0) SetActivePage(0);
    Relayout();
    return page;
}

bool TPageControl::event(QEvent* event) {
    // An icon tab names itself in a tip.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (int i = 0; i < tabRects_.size(); ++i) {
            if (IconTab(i) && tabRects_[i].contains(help->pos())) {
                // The tab's rectangle is passed along so that the tip goes away once the pointer
                // leaves that tab.
                QToolTip::showText(help->globalPos(), captions_[i], this, tabRects_[i]);
                return true;
            }
        }
        QToolTip::hideText();
        // Ignoring the event lets Qt offer the tip request to the parent widget.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

QWidget* TPageControl::Page(int index) const {
    return stack_->widget(index);
}

// An index out of range or already active changes nothing and announces nothing.
void TPageControl::SetActivePage(int index) {
    if (index < 0 || index >= PageCount() || index == active_) return;
    active_ = index;
    stack_->setCurrentIndex(index);
    // Selecting a tab changes only the order of the rows, not the widths or which row a tab is in,
    // so a full Relayout is not needed. It reads active_, which must be set by now.
    PlaceRows();
    update();
    // A screen reader hears which tab is selected now.
    QAccessibleEvent selected(this, QAccessible::Selection);
    // The number fits the accessible children because tab i is child i there.
    selected.setChild(index);
    QAccessible::updateAccessibility(&selected);
}

// An index without a tab gives an empty rectangle.
QRect TPageControl::TabRect(int index) const {
    return tabRects_.value(index);
}

int TPageControl::TabHeight() const {
    return fontMetrics().height() + 5;
}

// Works in two steps: the loop settles each tab's left edge, width and logical row with a top of
// 0, then PlaceRows sets the tops. It must run again whenever captions, font or width change.
void TPageControl::Relayout() {
    // Rows fill left to right; a tab that does not fit starts the next row.
    const QFontMetrics fm = fontMetrics();
    const int available = std::max(width() - 4, 1);
    const int tabHeight = TabHeight();
    tabRects_.clear();
    tabRows_.clear();
    int x = 2, row = 0;
    // Where each row ends so far.
    QVector<int> rowEnds;
    for (qsizetype i = 0; i < captions_.size(); ++i) {
        const int text = fm.horizontalAdvance(captions_[i]);
        const int w = (IconTab(int(i)) ? IconSide(fm) : text) + 2 * kTabPadding;
        // An extra tab goes into the first row, from the top, with room left at its end. With a
        // width of 177, rows ending at 150 and 60 and a tab 40 wide, 190 is too far but 100 fits,
        // so it lands in the second row at 60. If no row has room it is placed like an ordinary
        // tab below.
        if (extra_[i]) {
            rowEnds.resize(row + 1);
            rowEnds[row] = x;
            int fits = 0;
            while (fits < rowEnds.size() && rowEnds[fits] + w > width())
                ++fits;
            if (fits < rowEnds.size()) {
                tabRects_.push_back(QRect(rowEnds[fits], 0, w, tabHeight));
                tabRows_.push_back(fits);
                rowEnds[fits] += w;
                // When the tab went into the row still being filled, the running position has to
                // move past it, or the next tab would overlap it.
                if (fits == row) x += w;
                continue;
            }
        }
        // The test for x > 2 keeps a tab wider than the control in the row it starts, instead of
        // leaving an empty row above it.
        if (x > 2 && x + w > available + 2) {
            // The end of the finished row is noted before x starts over, as a later extra tab may
            // still go there.
            rowEnds.resize(row + 1);
            rowEnds[row] = x;
            x = 2;
            ++row;
        }
        tabRects_.push_back(QRect(x, 0, w, tabHeight));
        tabRows_.push_back(row);
        x += w;
    }
    // Without tabs the height of one row is still kept free, and rows_ stays fit to divide by.
    rows_ = captions_.isEmpty() ? 1 : row + 1;
    PlaceRows();
    const int header = 2 + rows_ * tabHeight;
    // With two rows of 20 the header is 42 and the page starts at 44; in a height of 233 it gets
    // 185. The limits of 0 keep the size from going negative in a tiny control.
    stack_->setGeometry(kFrame, header + 2, std::max(width() - 2 * kFrame, 0),
                        std::max(height() - header - 2 - kFrame, 0));
    update();
}

// Rotates the rows rather than swapping two of them, changing only the tops. With three rows and
// the selection in row 0, rows 0, 1 and 2 show at places 2, 0 and 1. Adding rows_ - 1 before
// subtracting keeps the remainder from being negative.
void TPageControl::PlaceRows() {
    const int tabHeight = TabHeight();
    // With nothing selected the last row is taken, which leaves the rows in their logical order.
    const int selectedRow = tabRows_.value(active_, rows_ - 1);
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
    // Both the tab height and the caption widths come from the font, so the stored rectangles are
    // stale after such a change.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Relayout();
    QWidget::changeEvent(event);
}

void TPageControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int header = 2 + rows_ * TabHeight();

    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = QRect(0, header, width(), height() - header);
    frame.shape = QTabBar::RoundedNorth;
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // The frame is painted before the tabs, so that the selected tab can cover the part of its top
    // edge below it and look joined to the page.
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);

    // Tabs are drawn here rather than by the style, whose tab drawing assumes a one-row bar.
    const QPalette& pal = palette();
    for (int i = 0; i < tabRects_.size(); ++i) {
        const bool selected = i == active_;
        QRect r = tabRects_[i];
        // Unselected tabs start 2 pixels lower, while the selected one grows by 1 to each side and
        // 2 down over the frame. Only the painted copy changes; tabRects_ keeps the laid-out size
        // that clicks and tips are tested against.
        if (!selected)
            r.adjust(0, 2, 0, 0);
        else
            r.adjust(-1, 0, 1, 2);
        painter.setPen(Qt::NoPen);
        painter.fillRect(r, selected ? pal.window() : pal.button());
        painter.setPen(pal.color(QPalette::Mid));
        // The selected tab's side lines stop 2 pixels short, just above the frame, since its face
        // reaches down into it.
        painter.drawLine(r.bottomLeft() - QPoint(0, selected ? 2 : 0), r.topLeft());
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topRight(), r.bottomRight() - QPoint(0, selected ? 2 : 0));
        // Each tab's text in the colour made for its face.
        painter.setPen(pal.color(selected ? QPalette::WindowText : QPalette::ButtonText));
        if (IconTab(i)) {
            const int side = IconSide(fontMetrics());
            // The added 1 makes up for QRect::center rounding down: a 14-pixel icon in a 26-pixel
            // tab at x 2 has its centre at 14 and starts at 8, with 6 blank on each side.
            const QRect place(r.center().x() - side / 2 + 1, r.center().y() - side / 2 + 1, side,
                              side);
            icons_[i].paint(&painter, place, Qt::AlignCenter,
                            isEnabled() ? QIcon::Normal : QIcon::Disabled);
        } else {
            painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, captions_[i]);
        }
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
    // Without pages the remainders below would divide by zero.
    if (PageCount() == 0) return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Left:
        // Steps go by page index, whatever row a tab shows in, and wrap round: with three pages,
        // Left from 0 gives (0 + 3 - 1) % 3 = 2. With a single page the index stays the same and
        // SetActivePage ignores it.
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

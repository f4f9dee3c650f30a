// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/TAccessible.h"

#include <QIcon>
#include <QString>
#include <QVector>
#include <QWidget>

class QStackedWidget;

namespace skrivel {

// One page of a page control.
class TTabSheet : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // A property page.
    QAccessibleInterface* MakeAccessible() override;
};

// Tabbed pages whose tabs wrap onto as many rows as the width needs, so every caption shows
// at once. The row holding the selected tab sits next to the page; the rows keep their order
// round the cycle, so the others go above it.
class TPageControl : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);
    // A list of page tabs with the selected one marked, then the page that shows.
    QAccessibleInterface* MakeAccessible() override;

    // Adds a page; its caption is the tab's text. An extra page's tab goes into the first row
    // with room for it, up to the frame's edge, so that the rows before it stay as they were.
    QWidget* AddPage(const QString& caption, bool extra = false);
    // Adds a page whose tab shows the icon alone, the caption being its name and tip: a tab
    // narrow enough for the rows of the window's fixed layout.
    QWidget* AddPage(const QString& caption, const QIcon& icon, bool extra = false);
    // Whether tab `index` shows an icon instead of its caption.
    bool IconTab(int index) const { return !icons_.value(index).isNull(); }
    int PageCount() const { return captions_.size(); }
    QWidget* Page(int index) const;
    QWidget* ActivePage() const { return Page(active_); }
    void SetActivePage(int index);
    QString Caption(int index) const { return captions_.value(index); }
    // Where tab `index` is drawn, in this control's coordinates.
    QRect TabRect(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Relayout();
    // Puts each row of tabs in its place for the selected tab.
    void PlaceRows();
    int TabHeight() const;

    QStackedWidget* stack_;
    QVector<QString> captions_;
    QVector<bool> extra_;
    QVector<QIcon> icons_;
    QVector<QRect> tabRects_;
    QVector<int> tabRows_; // the row each tab wraps onto, counted from the first
    int rows_ = 1;
    int active_ = -1;
};

} // namespace skrivel

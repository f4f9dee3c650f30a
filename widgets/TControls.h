// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "raster/TColor.h"
#include "widgets/TAccessible.h"

#include <QFrame>
#include <QLabel>
#include <QSpinBox>

#include <limits>

class QLineEdit;

namespace skrivel {

// A label that reports clicks.
class TLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A plain sunken panel showing one colour; reports clicks. It takes the keyboard focus from Tab
// (a mouse click leaves the focus where it is), and Space or Enter then counts as a click.
class TPanel : public QFrame, public TAccessibleControl {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);
    // A button whose value is its colour, with a press action.
    QAccessibleInterface* MakeAccessible() override;
    // Until it is given a colour, the panel shows the face colour of the palette's buttons.
    TColor Color() const;
    void SetColor(TColor color);
    // What a click, Space or Enter does: asks for another colour.
    void Press() { emit Click(); }
signals:
    void Click();
    void ColorChanged();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TColor color_ = clBtnFace;
    bool hasColor_ = false;
};

// An edit box with up and down arrows holding a whole number within its range; its position
// never leaves the range whatever is typed. Reports losing the keyboard focus after the typed
// text has been taken in. The mouse wheel steps it only while it has the keyboard focus.
class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    TSpinEdit(int min, int max, int position, QWidget* parent = nullptr);
    int Position() const { return value(); }
    QLineEdit* Edit() const { return lineEdit(); }
    // Widens the box to the right, where it must and up to maxWidth, so that every value of
    // its range shows in full in its current font and style; beyond that the style's margins
    // round the text give way.
    void FitRange(int maxWidth = std::numeric_limits<int>::max());
signals:
    void Exit();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace skrivel

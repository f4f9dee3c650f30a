// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TControls.h"

#include "widgets/MousePixel.h"
#include "widgets/TAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <QWheelEvent>

#include <algorithm>

namespace skrivel {

namespace {
bool IsClick(const QWidget* w, const QMouseEvent* event) {
    return event->button() == Qt::LeftButton && w->rect().contains(MousePixel(event->position()));
}

// A colour swatch: a button that opens the colour picker, its colour the value.
class TPanelAccessible : public QAccessibleWidget {
public:
    explicit TPanelAccessible(TPanel* panel) : QAccessibleWidget(panel, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return ColorToQColor(Panel()->Color()).name(QColor::HexRgb);
        return QAccessibleWidget::text(t);
    }
    // The widget's own actions (taking the focus) come after the press.
    QStringList actionNames() const override {
        return AccessiblePressActions() + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Later, as a click comes: the picker it opens must not hold up the screen reader.
        if (action == QAccessibleActionInterface::pressAction())
            QMetaObject::invokeMethod(Panel(), &TPanel::Press, Qt::QueuedConnection);
        else
            QAccessibleWidget::doAction(action);
    }

private:
    TPanel* Panel() const { return static_cast<TPanel*>(widget()); }
};

} // namespace

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (IsClick(this, event)) emit Click();
}

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // Tab only: a click taking the focus would end the editing of a box elsewhere.
    setFocusPolicy(Qt::TabFocus);
}

QAccessibleInterface* TPanel::MakeAccessible() {
    return new TPanelAccessible(this);
}

TColor TPanel::Color() const {
    return hasColor_ ? color_ : QColorToColor(palette().color(QPalette::Button));
}

void TPanel::SetColor(TColor color) {
    const bool same = color == Color();
    hasColor_ = true;
    color_ = color;
    if (same) return;
    update();
    QAccessibleValueChangeEvent changed(this, ColorToQColor(color).name(QColor::HexRgb));
    QAccessible::updateAccessibility(&changed);
    emit ColorChanged();
}

void TPanel::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (IsClick(this, event)) emit Click();
}

void TPanel::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (plain) {
            if (!event->isAutoRepeat()) emit Click();
            return;
        }
        break;
    default:
        break;
    }
    QFrame::keyPressEvent(event);
}

void TPanel::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        const QColor fill = ColorToQColor(Color());
        painter.fillRect(rect(), fill);
        if (hasFocus()) {
            // Dotted, in black or white, whichever stands out on the colour.
            painter.setPen(QPen(qGray(fill.rgb()) < 128 ? Qt::white : Qt::black, 1, Qt::DotLine));
            painter.drawRect(rect().adjusted(3, 3, -4, -4));
        }
    }
    QFrame::paintEvent(event);
}

TSpinEdit::TSpinEdit(int min, int max, int position, QWidget* parent) : QSpinBox(parent) {
    setRange(min, max);
    setValue(position);
    setWrapping(false);
    setAccelerated(true);
    // Scrolling past a box neither takes the focus nor changes the value: leaving a box redraws
    // the drawing, which the user only scrolling past never meant.
    setFocusPolicy(Qt::StrongFocus);
}

void TSpinEdit::wheelEvent(QWheelEvent* event) {
    if (hasFocus())
        QSpinBox::wheelEvent(event);
    else
        event->ignore();
}

void TSpinEdit::FitRange(int maxWidth) {
    // The style's polish may give the edit line text margins of its own (Adwaita does).
    ensurePolished();
    lineEdit()->ensurePolished();
    // The ranges are a few hundred values at most; digits need not all be equally wide.
    const QFontMetrics metrics(font());
    // Shaping a text is the costly part, and the boxes of a page share their face and most of
    // their values: each text is measured once a face.
    static QHash<QString, QHash<QString, int>> measured;
    QHash<QString, int>& widths = measured[font().key()];
    int widest = 0;
    for (int v = minimum(); v <= maximum(); ++v) {
        const QString text = textFromValue(v);
        auto width = widths.constFind(text);
        if (width == widths.constEnd())
            width = widths.insert(text, metrics.horizontalAdvance(text));
        widest = std::max(widest, *width);
    }
    // One pixel for the cursor after the text.
    const int needed = widest + 1;
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    // The room the edit line gives its text, as it lays it out to paint: inside the box's edit
    // field, less what the style keeps round a line edit's contents (some keep several pixels
    // each side even without a frame), the text margins and the edit's own 2 pixels each side.
    QLineEdit* edit = lineEdit();
    const QMargins margins = edit->textMargins();
    const auto room = [&](int boxWidth) {
        option.rect.setWidth(boxWidth);
        const QRect field =
            style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, this);
        QStyleOptionFrame frame;
        frame.initFrom(edit);
        frame.rect = QRect(QPoint(), field.size());
        frame.lineWidth =
            edit->hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit) : 0;
        frame.midLineWidth = 0;
        frame.state |= QStyle::State_Sunken;
        const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit);
        return contents.width() - margins.left() - margins.right() - 2 * 2;
    };
    int boxWidth = width();
    // Bounded also for a style whose edit field does not grow with the box.
    const int limit = std::max(width(), std::min(maxWidth, width() + 4 * needed));
    while (room(boxWidth) < needed && boxWidth < limit)
        ++boxWidth;
    resize(boxWidth, height());
    // Where the box may grow no further, the style's margins round the text give way, down to
    // one pixel of the edit's own two each side.
    const int missing = needed - room(boxWidth);
    if (missing > 0) {
        const int left = std::max(-1, margins.left() - (missing + 1) / 2);
        const int right = std::max(-1, margins.right() - missing / 2);
        edit->setTextMargins(left, margins.top(), right, margins.bottom());
    }
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    // The base class turns the typed text into the position first.
    QSpinBox::focusOutEvent(event);
    // Only a move to another control of the window is an exit; the window losing activation
    // (another program, a dialog) or a popup menu keeps the box the focused control.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) emit Exit();
}

} // namespace skrivel

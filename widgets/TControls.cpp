#include "widgets/TControls.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace skrivel {

namespace {
bool IsClick(const QWidget* w, const QMouseEvent* event) {
    return event->button() == Qt::LeftButton && w->rect().contains(event->position().toPoint());
}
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

void TPanel::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    update();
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
        const QColor fill = ColorToQColor(color_);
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

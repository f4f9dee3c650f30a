#include "widgets/TControls.h"

#include "widgets/MousePixel.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace skrivel {

namespace {
bool IsClick(const QWidget* w, const QMouseEvent* event) {
    return event->button() == Qt::LeftButton && w->rect().contains(MousePixel(event->position()));
}
} // namespace

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (IsClick(this, event)) emit Click();
}

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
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

void TPanel::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.fillRect(rect(), ColorToQColor(color_));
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

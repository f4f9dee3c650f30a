#include "caption/UMakeCaption.h"

#include "caption/TSystemCaptionMetrics.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace skrivel {

namespace {

void SetCanvasFont(QPainter& Canvas, const TCaptionMetrics& Metrics) {
    QFont font(Metrics.FaceName); // a height of 0 keeps the default size
    if (Metrics.Height < 0) {
        font.setPixelSize(-Metrics.Height);
    } else if (Metrics.Height > 0) {
        // A cell height includes the leading: scale the size so ascent plus descent come to it.
        font.setPixelSize(Metrics.Height);
        const int cell = QFontMetrics(font, Canvas.device()).height();
        if (cell > 0)
            font.setPixelSize(
                std::max(1, int(std::lrint(double(Metrics.Height) * Metrics.Height / cell))));
    }
    // Any weight but 700 is regular: a semi-bold weight handed to Qt would pick the bold face
    // of a family that has no semi-bold one.
    font.setBold(Metrics.Weight == 700);
    if (Metrics.Italic) font.setItalic(true);
    Canvas.setFont(font);
}

} // namespace

void MakeCaption(const QString& Title, const QString& Attribution, QWidget* Form) {
    MakeCaption(Title, Attribution, Form, TSystemCaptionMetrics());
}

void MakeCaption(const QString& Title, const QString& Attribution, QWidget* Form,
                 const ICaptionMetricsSource& Metrics) {
    QImage scratch(1, 1, QImage::Format_RGB32);
    const std::optional<TCaptionMetrics> metrics = Metrics.CaptionMetrics(*Form);
    if (!metrics) return;
    QPainter canvas(&scratch);
    SetCanvasFont(canvas, *metrics);
    const QFontMetrics measure = canvas.fontMetrics();

    const int available =
        Form->width() - 4 * metrics->CaptionButtonWidth - 4 * metrics->BorderWidth;
    const int blankWidth = measure.horizontalAdvance(QLatin1Char(' '));
    const int textWidth = measure.horizontalAdvance(Title + Attribution);
    // A font whose blank has no width cannot spread anything.
    const int blanks = blankWidth > 0 ? (available - textWidth) / blankWidth : 0;
    if (blanks > 3)
        Form->setWindowTitle(Title + QString(blanks, QLatin1Char(' ')) + Attribution);
    else
        Form->setWindowTitle(Title + QLatin1Char(' ') + Attribution);
}

} // namespace skrivel

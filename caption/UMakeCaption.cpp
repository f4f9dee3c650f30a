// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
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

void SetCanvasFont(QPainter& painter, const TCaptionMetrics& metrics) {
    QFont font(metrics.FaceName); // a height of 0 keeps the default size
    if (metrics.Height < 0) {
        font.setPixelSize(-metrics.Height);
    } else if (metrics.Height > 0) {
        // A cell height includes the leading: scale the size so ascent plus descent come to it.
        font.setPixelSize(metrics.Height);
        const int cell = QFontMetrics(font, painter.device()).height();
        if (cell > 0)
            font.setPixelSize(
                std::max(1, int(std::lrint(double(metrics.Height) * metrics.Height / cell))));
    }
    // Any weight but 700 is regular: a semi-bold weight handed to Qt would pick the bold face
    // of a family that has no semi-bold one.
    font.setBold(metrics.Weight == 700);
    if (metrics.Italic) font.setItalic(true);
    painter.setFont(font);
}

} // namespace

void MakeCaption(const QString& title, const QString& attribution, QWidget* form) {
    MakeCaption(title, attribution, form, TSystemCaptionMetrics());
}

void MakeCaption(const QString& title, const QString& attribution, QWidget* form,
                 const ICaptionMetricsSource& source) {
    QImage scratch(1, 1, QImage::Format_RGB32);
    const std::optional<TCaptionMetrics> metrics = source.CaptionMetrics(*form);
    if (!metrics) return;
    QPainter canvas(&scratch);
    SetCanvasFont(canvas, *metrics);
    const QFontMetrics measure = canvas.fontMetrics();

    const int available =
        form->width() - 4 * metrics->CaptionButtonWidth - 4 * metrics->BorderWidth;
    const int blankWidth = measure.horizontalAdvance(QLatin1Char(' '));
    const int textWidth = measure.horizontalAdvance(title + attribution);
    // A font whose blank has no width cannot spread anything.
    const int blanks = blankWidth > 0 ? (available - textWidth) / blankWidth : 0;
    if (blanks > 3)
        form->setWindowTitle(title + QString(blanks, QLatin1Char(' ')) + attribution);
    else
        form->setWindowTitle(title + QLatin1Char(' ') + attribution);
}

} // namespace skrivel

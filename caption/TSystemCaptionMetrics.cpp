// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "caption/TSystemCaptionMetrics.h"

#include <QFont>
#include <QFontDatabase>
#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace skrivel {

// Builds the metrics from the window's frame and the system's title font, and returns nothing if
// the frame, screen or font is unusable. When frame_ is set it replaces the margins measured
// between the outer and inner rectangles. The screen is needed for its vertical DPI, which turns a
// font size in points into pixels.
std::optional<TCaptionMetrics> TSystemCaptionMetrics::CaptionMetrics(const QWidget& form) const {
    const QRect outer = form.frameGeometry();
    const QRect inner = form.geometry();
    const QMargins frame =
        frame_.value_or(QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                 outer.right() - inner.right(), outer.bottom() - inner.bottom()));
    TCaptionMetrics metrics;
    if (!SetFrameWidths(metrics, frame)) return std::nullopt;
    const QScreen* screen = form.screen();
    if (!screen) return std::nullopt;
    if (!SetCaptionFont(metrics, QFontDatabase::systemFont(QFontDatabase::TitleFont),
                        screen->logicalDotsPerInchY()))
        return std::nullopt;
    return metrics;
}

bool SetCaptionFont(TCaptionMetrics& Metrics, const QFont& Font, double DotsPerInch) {
    int height = 0;
    // QFont reports -1 for the unit its size was not set in, so the pixel size is tried first.
    if (Font.pixelSize() > 0) {
        height = -Font.pixelSize();
    } else if (Font.pointSizeF() > 0 && DotsPerInch > 0) {
        // A point is 1/72 inch: 11 points at 96 DPI give 14.67, stored as -15.
        height = -int(std::lrint(Font.pointSizeF() * DotsPerInch / 72.0));
    }
    if (height == 0) return false;
    Metrics.FaceName = Font.family();
    Metrics.Height = height;
    // Qt 6 weights are on the same 100 to 900 scale.
    Metrics.Weight = Font.weight();
    Metrics.Italic = Font.italic();
    return true;
}

bool SetFrameWidths(TCaptionMetrics& Metrics, const QMargins& Frame) {
    // The top margin is taken as title strip plus a border as thick as the left one: top 30 and
    // left 4 give 26 and 4.
    const int titleStrip = Frame.top() - Frame.left();
    if (Frame.left() < 0 || titleStrip <= 0) return false;
    Metrics.CaptionButtonWidth = titleStrip;
    Metrics.BorderWidth = Frame.left();
    return true;
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TColors.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace skrivel {

namespace {
// Picks black or white text to suit a background and puts the pair into a widget's palette.
// Channels are turned from sRGB encoding into linear light, weighted into a luminance, and two
// luminances make the ratio by which the ink is chosen.
double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
} // namespace

double RelativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) +
           0.0722 * Linear(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    // Taking the larger luminance on top makes the order of the arguments irrelevant; white and
    // black give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableTextOn(const QColor& background) {
    const QColor black(Qt::black), white(Qt::white);
    return ContrastRatio(background, black) >= ContrastRatio(background, white) ? black : white;
}

void SetFixedBackground(QWidget* widget, QPalette::ColorRole background, QPalette::ColorRole text,
                        const QColor& color) {
    QPalette palette = widget->palette();
    const QColor ink = ReadableTextOn(color);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, background, color);
        palette.setColor(group, text, ink);
    }
    // Disabled text stays apart from the enabled text, halfway to the background.
    palette.setColor(QPalette::Disabled, background, color);
    // The integer mean of each channel: black ink on a white background gives (0 + 255) / 2 = 127,
    // a middle grey.
    palette.setColor(QPalette::Disabled, text,
                     QColor((ink.red() + color.red()) / 2, (ink.green() + color.green()) / 2,
                            (ink.blue() + color.blue()) / 2));
    widget->setPalette(palette);
}

} // namespace skrivel

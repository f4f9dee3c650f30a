#include "widgets/TColors.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace skrivel {

namespace {
double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
} // namespace

double RelativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) +
           0.0722 * Linear(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableTextOn(const QColor& background) {
    const QColor black(Qt::black), white(Qt::white);
    return ContrastRatio(background, black) >= ContrastRatio(background, white) ? black : white;
}

void SetFixedBackground(QWidget* widget, QPalette::ColorRole background, QPalette::ColorRole text,
                        const QColor& colour) {
    QPalette palette = widget->palette();
    const QColor ink = ReadableTextOn(colour);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, background, colour);
        palette.setColor(group, text, ink);
    }
    // Disabled text stays apart from the enabled text, halfway to the background.
    palette.setColor(QPalette::Disabled, background, colour);
    palette.setColor(QPalette::Disabled, text,
                     QColor((ink.red() + colour.red()) / 2, (ink.green() + colour.green()) / 2,
                            (ink.blue() + colour.blue()) / 2));
    widget->setPalette(palette);
}

} // namespace skrivel

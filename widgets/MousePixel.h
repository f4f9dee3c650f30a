#pragma once

#include <QPoint>
#include <QPointF>

#include <climits>
#include <cmath>

namespace skrivel {

// The whole pixel a coordinate falls in, saturated to the int range: a position far outside
// any screen must land on its own side, and converting a double beyond the range is undefined.
// NaN has no side; it counts as 0, as the drawing's own saturation does.
inline int SaturatedPixel(double v) {
    if (std::isnan(v)) return 0;
    const double f = std::floor(v);
    if (f <= double(INT_MIN)) return INT_MIN;
    if (f >= double(INT_MAX)) return INT_MAX;
    return int(f);
}

// The pixel under a mouse position.
inline QPoint MousePixel(QPointF p) {
    return {SaturatedPixel(p.x()), SaturatedPixel(p.y())};
}

} // namespace skrivel

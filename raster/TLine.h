#pragma once

#include <QPoint>

namespace skrivel {

// A line between two whole-pixel points.
struct TLine {
    QPoint From;
    QPoint To;
    bool operator==(const TLine&) const = default;
};

} // namespace skrivel

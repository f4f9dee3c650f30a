#include "raster/TLineRasteriser.h"

#include "raster/TLineRule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace skrivel {

namespace {

// How far a computed span end may be from the exact one; ends closer than this to a pixel
// centre are settled by the exact rule. Computed ends are good to about 1e-9 pixels.
constexpr double kGuard = 1.0 / (1 << 20);

void FillSpan(QRgb* row, std::int64_t first, std::int64_t last, QRgb colour) {
    std::fill(row + first, row + last + 1, colour);
}

void RasteriseThin(const TPixelRows& rows, int rowBegin, int rowEnd, QPoint a, QPoint b,
                   QRgb colour) {
    const int top = std::max<std::int64_t>(rowBegin, std::min(a.y(), b.y()));
    const int bottom = std::min<std::int64_t>(rowEnd - 1, std::max(a.y(), b.y()));
    for (int y = top; y <= bottom; ++y) {
        const TPixelRun run = ThinLineRun(y, a, b);
        const std::int64_t first = std::max<std::int64_t>(run.First, 0);
        const std::int64_t last = std::min<std::int64_t>(run.Last, rows.Width - 1);
        if (first <= last) FillSpan(rows.Row(y), first, last, colour);
    }
}

// Liang-Barsky clip of the parameter range [t0, t1] of p + t d to lo <= x <= hi.
bool ClipAxis(long double p, long double d, long double lo, long double hi, long double& t0,
              long double& t1) {
    if (d == 0) return lo <= p && p <= hi;
    long double ta = (lo - p) / d, tb = (hi - p) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    return t0 <= t1;
}

void RasteriseWide(const TPixelRows& rows, int rowBegin, int rowEnd, QPoint a, QPoint b, int width,
                   QRgb colour) {
    const double r = width / 2.0;
    // Only the part of the segment within reach of the rows matters; the rest is cut off so
    // that the span arithmetic below works on small numbers.
    const double margin = r + 2;
    const double boxLeft = -margin, boxRight = rows.Width + margin;
    const double boxTop = rowBegin - margin, boxBottom = rowEnd + margin;
    double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
    const bool inside = std::min(ax, bx) >= boxLeft && std::max(ax, bx) <= boxRight &&
                        std::min(ay, by) >= boxTop && std::max(ay, by) <= boxBottom;
    if (!inside) {
        const long double dx = (long double)b.x() - a.x(), dy = (long double)b.y() - a.y();
        long double t0 = 0, t1 = 1;
        if (!ClipAxis(a.x(), dx, boxLeft, boxRight, t0, t1) ||
            !ClipAxis(a.y(), dy, boxTop, boxBottom, t0, t1))
            return;
        ax = double(a.x() + t0 * dx);
        ay = double(a.y() + t0 * dy);
        bx = double(a.x() + t1 * dx);
        by = double(a.y() + t1 * dy);
    }

    const double dx = bx - ax, dy = by - ay;
    const double length = std::hypot(dx, dy);
    const bool level = a.y() == b.y(), upright = a.x() == b.x();
    const double ux = length > 0 ? dx / length : 0, uy = length > 0 ? dy / length : 0;
    const double invUx = upright ? 0 : 1 / ux, invUy = level ? 0 : 1 / uy;
    const double r2 = r * r;

    const int top = int(std::max<double>(rowBegin, std::floor(std::min(ay, by) - r)));
    const int bottom = int(std::min<double>(rowEnd - 1, std::ceil(std::max(ay, by) + r)));
    for (int y = top; y <= bottom; ++y) {
        const double cy = y + 0.5;
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        // A cap's tangent point alone adds no pixel centre.
        const auto cap = [&](double cx, double e) {
            if (e * e >= r2) return;
            const double h = std::sqrt(r2 - e * e);
            lo = std::min(lo, cx - h);
            hi = std::max(hi, cx + h);
        };
        const double e = cy - ay;
        cap(ax, e);
        cap(bx, cy - by);
        if (length > 0) {
            if (level) {
                // A row exactly on the outline lies below or above the line as a whole.
                if (std::fabs(e) < r || e == r) {
                    lo = std::min(lo, std::min(ax, bx));
                    hi = std::max(hi, std::max(ax, bx));
                }
            } else {
                // Within r of the line through the segment...
                double s0 = (e * ux - r) * invUy, s1 = (e * ux + r) * invUy;
                if (s0 > s1) std::swap(s0, s1);
                // ...and projecting onto the segment itself.
                bool onSegment = true;
                if (!upright) {
                    double p0 = -e * uy * invUx, p1 = (length - e * uy) * invUx;
                    if (p0 > p1) std::swap(p0, p1);
                    s0 = std::max(s0, p0);
                    s1 = std::min(s1, p1);
                } else {
                    const double along = e * uy;
                    onSegment = along >= 0 && along <= length;
                }
                if (onSegment && s0 <= s1) {
                    lo = std::min(lo, ax + s0);
                    hi = std::max(hi, ax + s1);
                }
            }
        }
        if (lo > hi) continue;

        // Pixels whose centres lie in [lo, hi]; ends close to a centre are settled exactly.
        const double fl = lo - 0.5, fh = hi - 0.5;
        std::int64_t first = std::int64_t(std::ceil(fl)), last = std::int64_t(std::floor(fh));
        const double nl = std::nearbyint(fl), nh = std::nearbyint(fh);
        if (std::fabs(fl - nl) < kGuard)
            first = PixelInLine(std::int64_t(nl), y, a, b, width) ? std::int64_t(nl)
                                                                  : std::int64_t(nl) + 1;
        if (std::fabs(fh - nh) < kGuard)
            last = PixelInLine(std::int64_t(nh), y, a, b, width) ? std::int64_t(nh)
                                                                 : std::int64_t(nh) - 1;
        first = std::max<std::int64_t>(first, 0);
        last = std::min<std::int64_t>(last, rows.Width - 1);
        if (first <= last) FillSpan(rows.Row(y), first, last, colour);
    }
}

} // namespace

void RasteriseLine(const TPixelRows& rows, int rowBegin, int rowEnd, QPoint a, QPoint b, int width,
                   QRgb colour) {
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, rows.Height);
    if (rowBegin >= rowEnd || rows.Width <= 0) return;
    if (width <= 1)
        RasteriseThin(rows, rowBegin, rowEnd, a, b, colour);
    else
        RasteriseWide(rows, rowBegin, rowEnd, a, b, width, colour);
}

void RasteriseLines(const TPixelRows& rows, std::span<const TLine> lines, int width, QRgb colour,
                    int rowBegin, int rowEnd) {
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, rows.Height);
    if (rowBegin >= rowEnd || rows.Width <= 0) return;
    const std::int64_t reach = std::max(width, 1) / 2 + 1;
    for (const TLine& line : lines) {
        const std::int64_t top = std::int64_t(std::min(line.From.y(), line.To.y())) - reach;
        const std::int64_t bottom = std::int64_t(std::max(line.From.y(), line.To.y())) + reach;
        if (bottom < rowBegin || top >= rowEnd) continue;
        if (width <= 1)
            RasteriseThin(rows, rowBegin, rowEnd, line.From, line.To, colour);
        else
            RasteriseWide(rows, rowBegin, rowEnd, line.From, line.To, width, colour);
    }
}

} // namespace skrivel

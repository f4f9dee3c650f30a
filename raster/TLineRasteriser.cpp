// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "raster/TLineRasteriser.h"

#include "base/Numerics.h"
#include "raster/TLineRule.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace skrivel {

namespace {

// How far a computed span end may be from the exact one; ends closer than this to a pixel
// centre are settled by the exact rule. Computed ends are good to about 1e-9 pixels.
constexpr double kGuard = 1.0 / (1 << 20);

// Where a rasteriser's spans go: filled into the rows, or handed to whoever counts them.
struct TRowFill {
    const TPixelRows& rows;
    QRgb color;
    void operator()(int y, std::int64_t first, std::int64_t last) const {
        FillSpan(rows.Row(y), first, last, color);
    }
};

// Filled and noted.
struct TRowFillMarked {
    const TPixelRows& rows;
    QRgb color;
    TSpanMarks& marks;
    void operator()(int y, std::int64_t first, std::int64_t last) const {
        FillSpan(rows.Row(y), first, last, color);
        marks.Mark(y, first, last);
    }
};

template <typename Out>
void RasteriseThin(const TPixelRows& rows, int rowBegin, int rowEnd, QPoint a, QPoint b,
                   Out&& out) {
    const int top = std::max<std::int64_t>(rowBegin, std::min(a.y(), b.y()));
    const int bottom = std::min<std::int64_t>(rowEnd - 1, std::max(a.y(), b.y()));
    for (int y = top; y <= bottom; ++y) {
        const TPixelRun run = ThinLineRun(y, a, b);
        const std::int64_t first = std::max<std::int64_t>(run.First, 0);
        const std::int64_t last = std::min<std::int64_t>(run.Last, rows.Width - 1);
        if (first <= last) out(y, first, last);
    }
}

// The columns a slanted line's slab covers in row after row, in the rule's own integers: with
// coordinates doubled, a centre lies within the slab when its cross product with the line is
// below width * length, so each end of a row's run is the floor of a fraction whose numerator
// grows by the same amount from row to row. Kept as quotient and remainder, a row costs a few
// additions, and no end needs settling. Only where the rows cross the slab between the
// segment's ends: there no cap or cut matters.
class TSlabColumns {
public:
    // Widths up to this keep every product within 128 bits for any int end points.
    static constexpr int kMaxWidth = 1 << 16;

    // From row y on; a and b differ in both coordinates.
    TSlabColumns(QPoint a, QPoint b, int width, std::int64_t y) {
        if (b.y() < a.y()) std::swap(a, b); // the rule does not depend on the direction
        using i128 = __int128;
        const i128 ax = 2 * i128(a.x()), ay = 2 * i128(a.y());
        const i128 dx = 2 * (i128(b.x()) - a.x()), dy = 2 * (i128(b.y()) - a.y());
        const i128 q = i128(width) * width * (dx * dx + dy * dy);
        // s: the largest with s^2 < q. On an exact tie the rule takes the side whose offset
        // points down.
        i128 s = i128(std::sqrt(static_cast<long double>(q)));
        while (s > 0 && s * s >= q)
            --s;
        while ((s + 1) * (s + 1) < q)
            ++s;
        i128 low = -s, high = s;
        if ((s + 1) * (s + 1) == q) {
            if (dx < 0)
                ++high;
            else
                --low;
        }
        // The cross product at column x is 2 dy x + c.
        const i128 c = (1 - ax) * dy - (2 * i128(y) + 1 - ay) * dx;
        const i128 m = 2 * dy;
        first_ = TStep::Make(low - c + m - 1, m, 2 * dx);
        last_ = TStep::Make(high - c, m, 2 * dx);
    }

    std::int64_t First() const { return first_.Quotient; }
    std::int64_t Last() const { return last_.Quotient; }
    void Next() {
        first_.Next();
        last_.Next();
    }

private:
    // floor(n / m), n growing by a fixed step.
    struct TStep {
        std::int64_t Quotient, Rest, StepQuotient, StepRest, Divisor;
        static TStep Make(__int128 n, __int128 m, __int128 step) {
            const __int128 q = FloorDivide(n, m), sq = FloorDivide(step, m);
            return {std::int64_t(q), std::int64_t(n - q * m), std::int64_t(sq),
                    std::int64_t(step - sq * m), std::int64_t(m)};
        }
        static __int128 FloorDivide(__int128 n, __int128 m) {
            const __int128 q = n / m;
            return q * m > n ? q - 1 : q;
        }
        void Next() {
            Quotient += StepQuotient;
            Rest += StepRest;
            const bool carry = Rest >= Divisor;
            Quotient += carry;
            Rest -= carry ? Divisor : 0;
        }
    };
    TStep first_{}, last_{};
};

// The rows [top, bottom] whose centres both sides of a slanted slab cross between the
// segment's ends, kept a little inside their exact bounds: there the slab alone makes a row's
// run, as each cap's disk lies within it. ux is the x part of the unit direction.
struct TBodyRows {
    int Top, Bottom;
};
TBodyRows BodyRows(double ay, double by, double ux, double r, int top, int bottom) {
    const double inset = r * std::fabs(ux) + 1.0 / 1024;
    const int first =
        int(std::clamp<double>(std::ceil(std::min(ay, by) + inset - 0.5), top, bottom + 1));
    const int last =
        int(std::clamp<double>(std::floor(std::max(ay, by) - inset - 0.5), first - 1, bottom));
    return {first, last};
}

// Rows top to bottom of a wide line: those of the body from the stepped slab, as
// bodyRow(y, first, last), the rows at its ends by anyRow(y).
template <typename AnyRow, typename BodyRow>
void SlabRows(int top, int bottom, TBodyRows body, QPoint a, QPoint b, int width, AnyRow&& anyRow,
              BodyRow&& bodyRow) {
    for (int y = top; y < body.Top; ++y)
        anyRow(y);
    if (body.Top <= body.Bottom) {
        TSlabColumns columns(a, b, width, body.Top);
        for (int y = body.Top; y <= body.Bottom; ++y, columns.Next())
            bodyRow(y, columns.First(), columns.Last());
    }
    for (int y = body.Bottom + 1; y <= bottom; ++y)
        anyRow(y);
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

// Any wide line: the part within reach of the rows is cut out first.
template <typename Out>
void RasteriseWideClipped(const TPixelRows& rows, int rowBegin, int rowEnd, QPoint a, QPoint b,
                          int width, Out&& out) {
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
        const long double dx = LongDouble(b.x()) - a.x(), dy = LongDouble(b.y()) - a.y();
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
    const double length = std::sqrt(dx * dx + dy * dy);
    // Cutting a line that is all but level or upright can leave it exactly so: treat it so.
    const bool level = a.y() == b.y() || dy == 0, upright = a.x() == b.x() || dx == 0;
    const double ux = length > 0 ? dx / length : 0, uy = length > 0 ? dy / length : 0;
    const double invUx = upright ? 0 : 1 / ux, invUy = level ? 0 : 1 / uy;
    const double r2 = r * r;
    // Along each row the slab's ends move by a fixed amount.
    const double slabShift = level ? 0 : ux * invUy, slabHalf = level ? 0 : std::fabs(r * invUy);
    const double projectShift = upright ? 0 : -uy * invUx,
                 projectLength = upright ? 0 : length * invUx;
    const double minX = std::min(ax, bx), maxX = std::max(ax, bx);

    // Pixels whose centres lie in [lo, hi] of row y; ends close to a centre are settled exactly.
    const auto fill = [&](int y, double lo, double hi) {
        const double fl = lo - 0.5, fh = hi - 0.5;
        std::int64_t first = FloorInt(fl), last = FloorInt(fh);
        const double restLo = fl - double(first), restHi = fh - double(last);
        if (restLo < kGuard)
            first = PixelInLine(first, y, a, b, width) ? first : first + 1;
        else if (restLo > 1 - kGuard)
            first = PixelInLine(first + 1, y, a, b, width) ? first + 1 : first + 2;
        else
            first += 1;
        if (restHi < kGuard)
            last = PixelInLine(last, y, a, b, width) ? last : last - 1;
        else if (restHi > 1 - kGuard && PixelInLine(last + 1, y, a, b, width))
            last += 1;
        first = std::max<std::int64_t>(first, 0);
        last = std::min<std::int64_t>(last, rows.Width - 1);
        if (first <= last) out(y, first, last);
    };
    const auto anyRow = [&](int y) {
        const double cy = y + 0.5;
        const double e = cy - ay, f = cy - by;
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        // A cap's tangent point alone adds no pixel centre.
        if (e * e < r2) {
            const double h = std::sqrt(r2 - e * e);
            lo = ax - h;
            hi = ax + h;
        }
        if (f * f < r2) {
            const double h = std::sqrt(r2 - f * f);
            lo = std::min(lo, bx - h);
            hi = std::max(hi, bx + h);
        }
        if (length > 0) {
            if (level) {
                // A row exactly on the outline lies below or above the line as a whole.
                if (std::fabs(e) < r || e == r) {
                    lo = std::min(lo, minX);
                    hi = std::max(hi, maxX);
                }
            } else {
                // Within r of the line through the segment, and projecting onto the segment.
                const double mid = e * slabShift;
                double s0 = mid - slabHalf, s1 = mid + slabHalf;
                bool onSegment = true;
                if (!upright) {
                    double p0 = e * projectShift, p1 = p0 + projectLength;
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
        if (lo <= hi) fill(y, lo, hi);
    };

    const int top = int(std::max<std::int64_t>(rowBegin, FloorInt(std::min(ay, by) - r)));
    const int bottom = int(std::min<std::int64_t>(rowEnd - 1, FloorInt(std::max(ay, by) + r) + 1));
    TBodyRows body{bottom + 1, bottom};
    if (length > 0 && !level && !upright && width <= TSlabColumns::kMaxWidth)
        body = BodyRows(ay, by, ux, r, top, bottom);
    SlabRows(top, bottom, body, a, b, width, anyRow,
             [&](int y, std::int64_t first, std::int64_t last) {
                 first = std::max<std::int64_t>(first, 0);
                 last = std::min<std::int64_t>(last, rows.Width - 1);
                 if (first <= last) out(y, first, last);
             });
}

} // namespace

// The round caps of a pen: for each row offset j from a whole-pixel end point x, the columns
// x + Left to x + Right its disk covers (Left > Right: none). Rows beyond the disk read the
// empty entries at both ends of the table, so a lookup needs no test.
class TCapTable {
public:
    explicit TCapTable(int width) : width_(width) {
        if (width > kMaxTable) return;
        entries_.push_back(kNone);
        for (int j = -width; j <= width; ++j)
            entries_.push_back(Compute(j));
        entries_.push_back(kNone);
    }

    struct TEntry {
        int Left, Right;
    };
    static constexpr TEntry kNone{1 << 29, -(1 << 29)};

    TEntry At(std::int64_t j) const {
        if (width_ > kMaxTable) return j < -width_ || j > width_ ? kNone : Compute(j);
        const std::int64_t i = std::clamp<std::int64_t>(j + width_ + 1, 0, 2 * width_ + 2);
        return entries_[std::size_t(i)];
    }

private:
    static constexpr int kMaxTable = 4096;

    // Centres strictly inside: no centre lies exactly on the disk of a whole-pixel end. The disk
    // covers columns -1 - m to m, m the largest with (2m + 1)^2 + (2j + 1)^2 < w^2.
    TEntry Compute(std::int64_t j) const {
        if (std::abs(2 * j + 1) >= width_) return kNone;
        const std::int64_t rest = std::int64_t(width_) * width_ - (2 * j + 1) * (2 * j + 1);
        if (rest <= 1) return kNone;
        std::int64_t t = std::int64_t(std::sqrt(double(rest - 1))); // the largest t, t^2 < rest
        while (t * t > rest - 1)
            --t;
        while ((t + 1) * (t + 1) <= rest - 1)
            ++t;
        if (t % 2 == 0) --t;
        const int m = int((t - 1) / 2);
        return {-1 - m, m};
    }

    int width_;
    std::vector<TEntry> entries_;
};

// A wide line whose ends lie near the rows: the caps come from the pen's table, the straight
// sides from the line through the ends, worked per row. Everything here fits in 32 bits: the
// ends lie within a few pen widths of the rows.
enum class TSides { None, Level, Upright, Slanted };

// floor(v) and v minus it, for |v| < 2^50, in floating point alone: converting to an integer
// and back, as FloorInt does, doubles the chain from a row's numbers to its span. At a whole v
// the floor may come out one less and the rest 1, which the guards below take as the same
// pixel edge.
struct TFloorRest {
    double Floor, Rest;
};
inline TFloorRest FloorAndRest(double v) {
    constexpr double kRound = 0x1.8p52; // adding it rounds to a whole number
    const double floor = ((v - 0.5) + kRound) - kRound;
    return {floor, v - floor};
}

template <TSides Sides, typename Sink>
void WideNearRows(int top, int bottom, QPoint a, QPoint b, int width, const TCapTable& caps,
                  Sink&& sink) {
    const int ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
    const int minX = std::min(ax, bx), maxX = std::max(ax, bx);
    const int minY = std::min(ay, by), maxY = std::max(ay, by);
    // The rows and columns of a level or upright line's sides: an odd pen is centred on its
    // pixel, an even one leans up or left, as the ties on the outline fall.
    const int before = width / 2, after = (width - 1) / 2;

    // Along a row the sides lie at ax + e * slant -+ half, the cuts across the ends at
    // ax + e * cutSlant and that plus cutLength, for the row's centre e below a.
    double slant = 0, half = 0, cutSlant = 0, cutLength = 0;
    TBodyRows body{bottom + 1, bottom}; // none but for a slanted line
    if constexpr (Sides == TSides::Slanted) {
        const double dx = double(bx) - ax, dy = double(by) - ay;
        const double length = std::sqrt(dx * dx + dy * dy);
        const double ux = dx / length, uy = dy / length;
        slant = ux / uy;
        half = std::fabs(width / 2.0 / uy);
        cutSlant = -uy / ux;
        cutLength = length / ux;
        if (width <= TSlabColumns::kMaxWidth) body = BodyRows(ay, by, ux, width / 2.0, top, bottom);
    }

    const auto anyRow = [&](int y) {
        const TCapTable::TEntry ca = caps.At(y - ay), cb = caps.At(y - by);
        int first = std::min(ax + ca.Left, bx + cb.Left);
        int last = std::max(ax + ca.Right, bx + cb.Right);
        if constexpr (Sides == TSides::Level) {
            if (y >= ay - before && y <= ay + after) {
                first = std::min(first, minX);
                last = std::max(last, maxX - 1);
            }
        } else if constexpr (Sides == TSides::Upright) {
            if (y >= minY && y < maxY) {
                first = std::min(first, ax - before);
                last = std::max(last, ax + after);
            }
        } else if constexpr (Sides == TSides::Slanted) {
            const double e = y + 0.5 - ay;
            const double mid = ax + e * slant;
            double c0 = ax + e * cutSlant, c1 = c0 + cutLength;
            if (c0 > c1) std::swap(c0, c1);
            const double left = mid - half, right = mid + half;
            // Only where a side, not a cut, ends the span does it matter: near a cut the caps
            // cover the span's end.
            if (left >= c0 - 2 * kGuard && left <= c1) {
                const TFloorRest fr = FloorAndRest(left - 0.5);
                int k = int(fr.Floor);
                const double rest = fr.Rest;
                if (rest < kGuard || rest > 1 - kGuard) {
                    k += rest >= kGuard;
                    first = std::min(first, PixelInLine(k, y, a, b, width) ? k : k + 1);
                } else {
                    first = std::min(first, k + 1);
                }
            }
            if (right <= c1 + 2 * kGuard && right >= c0) {
                const TFloorRest fr = FloorAndRest(right - 0.5);
                int k = int(fr.Floor);
                const double rest = fr.Rest;
                if (rest < kGuard || rest > 1 - kGuard) {
                    k += rest >= kGuard;
                    last = std::max(last, PixelInLine(k, y, a, b, width) ? k : k - 1);
                } else {
                    last = std::max(last, k);
                }
            }
        }
        sink(y, first, last);
    };
    SlabRows(top, bottom, body, a, b, width, anyRow,
             [&](int y, std::int64_t first, std::int64_t last) { sink(y, int(first), int(last)); });
}

// Calls sink(y, first, last) for every row of a wide line whose ends lie near the rows, between
// top and bottom; first > last where the row has no pixel.
template <typename Sink>
void WideNearSpans(int top, int bottom, QPoint a, QPoint b, int width, const TCapTable& caps,
                   Sink&& sink) {
    if (a == b)
        WideNearRows<TSides::None>(top, bottom, a, b, width, caps, sink);
    else if (a.y() == b.y())
        WideNearRows<TSides::Level>(top, bottom, a, b, width, caps, sink);
    else if (a.x() == b.x())
        WideNearRows<TSides::Upright>(top, bottom, a, b, width, caps, sink);
    else
        WideNearRows<TSides::Slanted>(top, bottom, a, b, width, caps, sink);
}

// Clips a row's span to the rows' width and passes it on.
template <typename Out> struct TClipSink {
    const TPixelRows& rows;
    Out& out;
    void operator()(int y, int first, int last) const {
        first = std::max(first, 0);
        last = std::min(last, rows.Width - 1);
        if (first <= last) out(y, first, last);
    }
};

template <typename Out>
void RasteriseWideNear(const TPixelRows& rows, int rowBegin, int rowEnd, QPoint a, QPoint b,
                       int width, const TCapTable& caps, Out&& out) {
    const int top = std::max(rowBegin, std::min(a.y(), b.y()) - width / 2);
    const int bottom = std::min(rowEnd - 1, std::max(a.y(), b.y()) + (width - 1) / 2);
    if (top > bottom) return;
    WideNearSpans(top, bottom, a, b, width, caps, TClipSink<Out>{rows, out});
}

// The spans of every short line of one width, made once: a short line covers the same
// pixels, moved, wherever it lies, so its rows are looked up rather than worked out. Lines
// from a mouse move, and every copy and image of one, are short.
class TStamps {
public:
    static constexpr int kReach = 16; // the longest offset along either axis
    static constexpr int kMaxWidth = 32;

    // The stamps of a width from 1 to kMaxWidth, made on first use, by any thread.
    static const TStamps& ForWidth(int width);

    struct TSpan {
        std::int16_t First, Last;
    };
    struct TStamp {
        int Top;   // the first row, from the line's start
        int Count; // rows
        const TSpan* Spans;
    };
    TStamp At(int dx, int dy) const {
        const TIndex& i = index_[std::size_t((dy + kReach) * kSide + dx + kReach)];
        return {i.Top, i.Count, spans_.data() + i.Offset};
    }

    explicit TStamps(int width);

private:
    static constexpr int kSide = 2 * kReach + 1;
    struct TIndex {
        int Top = 0, Count = 0;
        std::size_t Offset = 0;
    };
    std::vector<TIndex> index_;
    std::vector<TSpan> spans_;
};

TStamps::TStamps(int width) : index_(kSide * kSide) {
    const TCapTable caps(std::max(width, 2));
    for (int dy = -kReach; dy <= kReach; ++dy)
        for (int dx = -kReach; dx <= kReach; ++dx) {
            TIndex& i = index_[std::size_t((dy + kReach) * kSide + dx + kReach)];
            const QPoint a(0, 0), b(dx, dy);
            i.Offset = spans_.size();
            const auto record = [this](int, int first, int last) {
                if (first > last)
                    spans_.push_back({INT16_MAX, INT16_MIN});
                else
                    spans_.push_back({std::int16_t(first), std::int16_t(last)});
            };
            if (width <= 1) {
                i.Top = std::min(0, dy);
                for (int y = i.Top; y <= std::max(0, dy); ++y) {
                    const TPixelRun run = ThinLineRun(y, a, b);
                    record(y, int(run.First), int(run.Last));
                }
            } else {
                i.Top = std::min(0, dy) - width / 2;
                WideNearSpans(i.Top, std::max(0, dy) + (width - 1) / 2, a, b, width, caps, record);
            }
            i.Count = int(spans_.size() - i.Offset);
        }
}

const TStamps& TStamps::ForWidth(int width) {
    // Never freed: a redraw on another thread may still be drawing while the program ends.
    static std::once_flag made[kMaxWidth + 1];
    static const TStamps* stamps[kMaxWidth + 1];
    std::call_once(made[width], [width] { stamps[width] = new TStamps(width); });
    return *stamps[width];
}

namespace {

bool IsShort(const TLine& line) {
    const std::int64_t dx = std::int64_t(line.To.x()) - line.From.x();
    const std::int64_t dy = std::int64_t(line.To.y()) - line.From.y();
    return dx >= -TStamps::kReach && dx <= TStamps::kReach && dy >= -TStamps::kReach &&
           dy <= TStamps::kReach;
}

// A short line from its stamp, clipped to the rows.
template <typename Out>
void RasteriseStamped(const TPixelRows& rows, int rowBegin, int rowEnd, const TLine& line,
                      const TStamps& stamps, Out&& out) {
    const TStamps::TStamp stamp =
        stamps.At(line.To.x() - line.From.x(), line.To.y() - line.From.y());
    const std::int64_t top = std::int64_t(line.From.y()) + stamp.Top;
    const std::int64_t from = std::max<std::int64_t>(top, rowBegin);
    const std::int64_t to = std::min<std::int64_t>(top + stamp.Count, rowEnd);
    const std::int64_t x = line.From.x();
    for (std::int64_t y = from; y < to; ++y) {
        const TStamps::TSpan span = stamp.Spans[y - top];
        const std::int64_t first = std::max<std::int64_t>(x + span.First, 0);
        const std::int64_t last = std::min<std::int64_t>(x + span.Last, rows.Width - 1);
        if (first <= last) out(int(y), first, last);
    }
}

// Lines whose ends lie this far beyond the rows, or nearer, take the near path.
bool EndsNear(const TPixelRows& rows, int rowBegin, int rowEnd, QPoint a, QPoint b, int width) {
    const std::int64_t reach = PenReach(width);
    const auto near = [&](QPoint p) {
        return p.x() >= -reach && p.x() <= rows.Width + reach && p.y() >= rowBegin - reach &&
               p.y() <= rowEnd + reach;
    };
    return width <= (1 << 20) && near(a) && near(b);
}

} // namespace

void FillRows(const TPixelRows& rows, int top, int bottom, QRgb color) {
    for (int y = std::max(top, 0); y < std::min(bottom, rows.Height); ++y)
        std::fill(rows.Row(y), rows.Row(y) + rows.Width, color);
}

TLinePen::TLinePen(int width, QRgb color)
    : width_(width), color_(color), reach_(PenReach(width)),
      stamps_(width <= TStamps::kMaxWidth ? &TStamps::ForWidth(std::max(width, 1)) : nullptr),
      caps_(width > 1 ? std::make_unique<TCapTable>(width) : nullptr) {}

TLinePen::~TLinePen() = default;
TLinePen::TLinePen(TLinePen&&) noexcept = default;
TLinePen& TLinePen::operator=(TLinePen&&) noexcept = default;

template <typename Out>
void TLinePen::Rasterise(const TPixelRows& rows, int rowBegin, int rowEnd, const TLine& line,
                         Out&& out) const {
    if (stamps_ && IsShort(line))
        RasteriseStamped(rows, rowBegin, rowEnd, line, *stamps_, out);
    else if (width_ <= 1)
        RasteriseThin(rows, rowBegin, rowEnd, line.From, line.To, out);
    else if (EndsNear(rows, rowBegin, rowEnd, line.From, line.To, width_))
        RasteriseWideNear(rows, rowBegin, rowEnd, line.From, line.To, width_, *caps_, out);
    else
        RasteriseWideClipped(rows, rowBegin, rowEnd, line.From, line.To, width_, out);
}

void TLinePen::Draw(const TPixelRows& rows, int rowBegin, int rowEnd, const TLine& line) const {
    Rasterise(rows, rowBegin, rowEnd, line, TRowFill{rows, color_});
}

void TLinePen::Draw(const TPixelRows& rows, int rowBegin, int rowEnd, const TLine& line,
                    TSpanMarks& marks) const {
    Rasterise(rows, rowBegin, rowEnd, line, TRowFillMarked{rows, color_, marks});
}

void TLinePen::ForEachSpan(const TPixelRows& rows, int rowBegin, int rowEnd, const TLine& line,
                           const std::function<void(int, int, int)>& span) const {
    Rasterise(rows, rowBegin, rowEnd, line, [&span](int y, std::int64_t first, std::int64_t last) {
        span(y, int(first), int(last));
    });
}

} // namespace skrivel

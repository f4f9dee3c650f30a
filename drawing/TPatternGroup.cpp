// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TPatternGroup.h"

#include "base/Numerics.h"

#include <map>
#include <numbers>
#include <utility>

namespace skrivel {

namespace {

// A generator in fractional coordinates of the cell's sides: x' = a x + b y + tx, y' = ....
struct TFractional {
    // Column by column, (A, C) is where E1 goes and (B, D) where E2 goes, both counted in E1 and
    // E2. Tx and Ty are fractions of a side, so 0.5 is half a cell whatever its size.
    int A, B, C, D;
    double Tx, Ty;
};

// Gives only enough elements to build the rest: the constructor multiplies them out until nothing
// new appears. The identity and the lattice translations are left out, so p1 has an empty list.
std::vector<TFractional> FractionalGenerators(TPatternGroupId id) {
    using G = TPatternGroupId;
    constexpr double h = 0.5;
    switch (id) {
    case G::P1:
    case G::FriezeP1:
        return {};
    case G::P2:
    case G::FriezeP2:
        return {{-1, 0, 0, -1, 0, 0}};
    case G::Pm:
    case G::FriezeP1m1:
        return {{-1, 0, 0, 1, 0, 0}};
    case G::Pg:
        // A glide: x turns over while y moves half a side. Done twice it moves y by one whole
        // side, which reduces to no translation, so the group has two elements and not an endless
        // chain.
        return {{-1, 0, 0, 1, 0, h}};
    case G::Cm:
        // Swapping the two coordinates exchanges E1 and E2. That is a reflection only because the
        // rhombic sides are equally long.
        return {{0, 1, 1, 0, 0, 0}};
    case G::Pmm:
    case G::FriezeP2mm:
        return {{-1, 0, 0, 1, 0, 0}, {1, 0, 0, -1, 0, 0}};
    case G::Pmg:
    case G::FriezeP2mg:
        // The second generator sends x to 1/2 - x, which leaves x = 1/4 in place, so the mirror
        // stands a quarter cell away from the half-turn centre at the origin.
        return {{-1, 0, 0, -1, 0, 0}, {-1, 0, 0, 1, h, 0}};
    case G::Pgg:
        return {{-1, 0, 0, -1, 0, 0}, {-1, 0, 0, 1, h, h}};
    case G::Cmm:
        return {{0, 1, 1, 0, 0, 0}, {0, -1, -1, 0, 0, 0}};
    case G::P4:
        return {{0, -1, 1, 0, 0, 0}};
    case G::P4m:
        return {{0, -1, 1, 0, 0, 0}, {-1, 0, 0, 1, 0, 0}};
    case G::P4g:
        return {{0, -1, 1, 0, 0, 0}, {-1, 0, 0, 1, h, h}};
    case G::P3:
        // E1 goes to E2 and E2 to -E1 - E2. This is a third of a turn only while LatticeVectors
        // sets the hexagonal sides 120 degrees apart; with sides at 60 degrees it would distort
        // the drawing.
        return {{0, -1, 1, -1, 0, 0}};
    case G::P3m1:
        return {{0, -1, 1, -1, 0, 0}, {0, -1, -1, 0, 0, 0}};
    case G::P31m:
        return {{0, -1, 1, -1, 0, 0}, {0, 1, 1, 0, 0, 0}};
    case G::P6:
        // E1 goes to E1 + E2, which lies at 60 degrees between sides that are 120 degrees apart,
        // so this is a sixth of a turn.
        return {{1, -1, 1, 0, 0, 0}};
    case G::P6m:
        return {{1, -1, 1, 0, 0, 0}, {0, -1, -1, 0, 0, 0}};
    case G::FriezeP11g:
        return {{1, 0, 0, -1, h, 0}};
    case G::FriezeP11m:
        return {{1, 0, 0, -1, 0, 0}};
    }
    return {};
}

constexpr double kPi = std::numbers::pi;

// The shapes chosen here must suit the matrices of FractionalGenerators, which are isometries only
// on the right lattice. The two vectors must not be parallel, as the constructors divide by their
// determinant.
std::pair<QPointF, QPointF> LatticeVectors(TPatternGroupId id, double a, double b, double deg) {
    const double t = deg * kPi / 180.0;
    switch (TPatternGroup::LatticeOf(id)) {
    case TLatticeKind::Oblique:
        return {{a, 0}, {b * std::cos(t), b * std::sin(t)}};
    case TLatticeKind::Rectangular:
        return {{a, 0}, {0, b}};
    case TLatticeKind::Rhombic:
        // The sides symmetric about the x axis, so the cell's mirrors run along rows and columns.
        return {{a * std::cos(t / 2), -a * std::sin(t / 2)},
                {a * std::cos(t / 2), a * std::sin(t / 2)}};
    case TLatticeKind::Square:
        return {{a, 0}, {0, a}};
    case TLatticeKind::Hexagonal:
        return {{a, 0}, {-a / 2, a * std::numbers::sqrt3 / 2}};
    case TLatticeKind::Frieze:
        // A frieze repeats along E1 only. The unit second vector is no translation; it is there so
        // that the matrix of the sides can be inverted.
        return {{a, 0}, {0, 1}};
    }
    return {{a, 0}, {0, a}};
}

bool Near(double a, double b, double tolerance) {
    return std::abs(a - b) <= tolerance;
}

bool SameLinear(const TAffine& g, const TAffine& h) {
    return Near(g.A, h.A, 1e-9) && Near(g.B, h.B, 1e-9) && Near(g.C, h.C, 1e-9) &&
           Near(g.D, h.D, 1e-9);
}

// The part of v above its floor, with values a hair below 1 folded to 0. Rounding can turn 0 into
// -1e-12, whose part would be almost 1 and would put the translation a whole cell away.
double FracPart(double v) {
    const double f = v - std::floor(v);
    return f > 1 - 1e-9 ? 0.0 : f;
}

bool Integral(double v) {
    return Near(v, std::rint(v), 1e-6);
}

// The unit direction of a reflection's line: the matrix is [[cos p, sin p], [sin p, -cos p]].
QPointF AxisDirection(const TAffine& g) {
    // A - D is 2 cos p and B + C is 2 sin p, and atan2 ignores the common factor. The line lies at
    // half of p: for x' = -x, y' = y, p is pi and the direction is (0, 1), the vertical line.
    const double phi = std::atan2(g.B + g.C, g.A - g.D);
    return {std::cos(phi / 2), std::sin(phi / 2)};
}

} // namespace

// Applies this transform first and g second, so the matrix is g's times this one's, and g also
// turns this one's translation before adding its own. The order matters, as these transforms do
// not commute in general.
TAffine TAffine::Then(const TAffine& g) const {
    TAffine r;
    r.A = g.A * A + g.B * C;
    r.B = g.A * B + g.B * D;
    r.C = g.C * A + g.D * C;
    r.D = g.C * B + g.D * D;
    r.Tx = g.A * Tx + g.B * Ty + g.Tx;
    r.Ty = g.C * Tx + g.D * Ty + g.Ty;
    return r;
}

// The lattice settles the cell's shape in LatticeVectors and which settings count. An id not
// listed here is taken as a frieze.
TLatticeKind TPatternGroup::LatticeOf(TPatternGroupId id) {
    using G = TPatternGroupId;
    switch (id) {
    case G::P1:
    case G::P2:
        return TLatticeKind::Oblique;
    case G::Pm:
    case G::Pg:
    case G::Pmm:
    case G::Pmg:
    case G::Pgg:
        return TLatticeKind::Rectangular;
    case G::Cm:
    case G::Cmm:
        return TLatticeKind::Rhombic;
    case G::P4:
    case G::P4m:
    case G::P4g:
        return TLatticeKind::Square;
    case G::P3:
    case G::P3m1:
    case G::P31m:
    case G::P6:
    case G::P6m:
        return TLatticeKind::Hexagonal;
    default:
        return TLatticeKind::Frieze;
    }
}

// The id's number is the index, so the table must keep the order of the enumerators, plane groups
// before friezes. Names are not unique: p1 and p2 occur in both parts. A number out of range gives
// "p1".
std::string_view TPatternGroup::Name(TPatternGroupId id) {
    static constexpr std::string_view names[kPatternGroupCount] = {
        "p1", "p2",   "pm",   "pg", "cm",  "pmm", "pmg",  "pgg",  "cmm",  "p4", "p4m",  "p4g",
        "p3", "p3m1", "p31m", "p6", "p6m", "p1",  "p11g", "p1m1", "p11m", "p2", "p2mg", "p2mm"};
    const auto i = std::int32_t(id);
    return i >= 0 && i < kPatternGroupCount ? names[i] : std::string_view("p1");
}

// Must agree with LatticeVectors, which reads the second length for just these two lattices; the
// others have equal sides or, for a frieze, one.
bool TPatternGroup::UsesSecondLength(TPatternGroupId id) {
    const TLatticeKind k = LatticeOf(id);
    return k == TLatticeKind::Oblique || k == TLatticeKind::Rectangular;
}

bool TPatternGroup::UsesAngle(TPatternGroupId id) {
    const TLatticeKind k = LatticeOf(id);
    return k == TLatticeKind::Oblique || k == TLatticeKind::Rhombic;
}

// Works out the sides and the generators in pixels, then hands them to the other constructor,
// which finds the elements. A second length of 0 or less is replaced by the size.
TPatternGroup::TPatternGroup(TPatternGroupId id, double size, double second, double angleDegrees)
    : id_(id) {
    const auto [e1, e2] = LatticeVectors(id, size, second > 0 ? second : size, angleDegrees);
    // Each generator taken from the cell's coordinates to pixels: M = E F E^-1, t = E f.
    const double det = e1.x() * e2.y() - e2.x() * e1.y();
    // The inverse of the matrix whose columns are E1 and E2; it takes pixels back to cell
    // coordinates.
    const double j11 = e2.y() / det, j12 = -e2.x() / det, j21 = -e1.y() / det, j22 = e1.x() / det;
    std::vector<TAffine> generators;
    for (const TFractional& f : FractionalGenerators(id)) {
        // E F: columns F's applied to E1 and E2.
        const double p11 = e1.x() * f.A + e2.x() * f.C, p12 = e1.x() * f.B + e2.x() * f.D;
        const double p21 = e1.y() * f.A + e2.y() * f.C, p22 = e1.y() * f.B + e2.y() * f.D;
        TAffine g;
        g.A = p11 * j11 + p12 * j21;
        g.B = p11 * j12 + p12 * j22;
        g.C = p21 * j11 + p22 * j21;
        g.D = p21 * j12 + p22 * j22;
        // The linear part needs E on both sides, but the translation only goes from fractions to
        // pixels: for pg with a second length of 80, (0, 0.5) becomes (0, 40).
        g.Tx = e1.x() * f.Tx + e2.x() * f.Ty;
        g.Ty = e1.y() * f.Tx + e2.y() * f.Ty;
        generators.push_back(g);
    }
    *this = TPatternGroup(id, e1, e2, generators);
}

TPatternGroup::TPatternGroup(TPatternGroupId id, QPointF e1, QPointF e2,
                             const std::vector<TAffine>& generators)
    : id_(id), e1_(e1), e2_(Frieze() ? QPointF(0, 1) : e2) {
    // The inverse has to be ready before the closure below, since Reduced and SameCoset use it to
    // express translations in cells.
    const double det = e1_.x() * e2_.y() - e2_.x() * e1_.y();
    i11_ = e2_.y() / det;
    i12_ = -e2_.x() / det;
    i21_ = -e1_.y() / det;
    i22_ = e1_.x() / det;
    // The closure: every product of a known element and a generator, reduced, until none is new.
    elements_.push_back(TAffine{});
    // The list grows while it is walked, so new elements get multiplied in their turn. For pmm the
    // identity yields the two mirrors, one mirror times the other yields the half-turn, and then
    // nothing is new: four elements. The limit ends the search for generators whose products never
    // close.
    for (std::size_t i = 0; i < elements_.size() && elements_.size() < 48; ++i) {
        for (const TAffine& g : generators) {
            const TAffine product = Reduced(elements_[i].Then(g));
            const bool known = std::any_of(elements_.begin(), elements_.end(),
                                           [&](const TAffine& e) { return SameCoset(e, product); });
            if (!known) elements_.push_back(product);
        }
    }
}

// Brings the translation into the cell at the origin by dropping whole steps of E1 and E2, leaving
// the linear part alone. A frieze keeps its E2 part, because no lattice step could remove it.
TAffine TPatternGroup::Reduced(const TAffine& g) const {
    TAffine r = g;
    const double f1 = i11_ * g.Tx + i12_ * g.Ty, f2 = i21_ * g.Tx + i22_ * g.Ty;
    const double m = FracPart(f1), n = Frieze() ? f2 : FracPart(f2);
    r.Tx = m * e1_.x() + n * e2_.x();
    r.Ty = m * e1_.y() + n * e2_.y();
    return r;
}

// True when the two differ by a lattice translation only. Differences are compared with whole
// numbers and not with 0, so translations that rounding has put at opposite edges of the cell
// still match.
bool TPatternGroup::SameCoset(const TAffine& g, const TAffine& h) const {
    if (!SameLinear(g, h)) return false;
    const double dx = g.Tx - h.Tx, dy = g.Ty - h.Ty;
    const double f1 = i11_ * dx + i12_ * dy, f2 = i21_ * dx + i22_ * dy;
    return Integral(f1) && (Frieze() ? Near(f2, 0, 1e-6) : Integral(f2));
}

// A reflection followed by a shift along its own line is a glide. The element counts as a mirror
// if adding some lattice step, up to four cells each way, cancels that shift. For pg the shift is
// n + 1/2 sides, which no whole n makes 0.
bool TPatternGroup::HasMirrorInCoset(const TAffine& g) const {
    if (g.Det() > 0) return false;
    const QPointF u = AxisDirection(g);
    const double scale = std::abs(e1_.x()) + std::abs(e1_.y()) + 1;
    const int range = 4, nRange = Frieze() ? 0 : range;
    for (int m = -range; m <= range; ++m) {
        for (int n = -nRange; n <= nRange; ++n) {
            const double tx = g.Tx + m * e1_.x() + n * e2_.x();
            const double ty = g.Ty + m * e1_.y() + n * e2_.y();
            if (Near(tx * u.x() + ty * u.y(), 0, 1e-9 * scale)) return true;
        }
    }
    return false;
}

bool TPatternGroup::HasMirrors() const {
    return std::any_of(elements_.begin(), elements_.end(),
                       [&](const TAffine& g) { return HasMirrorInCoset(g); });
}

// Tries the reflecting elements with the lattice translations, merges those that share a line, and
// keeps the lines near the bounds. Bounds and results are relative to the pattern's anchor, and
// the results come out sorted by angle, then offset.
std::vector<TPatternAxis> TPatternGroup::Axes(const QRectF& bounds) const {
    // Every reflecting element near the bounds; a line is a mirror when one of its elements
    // has no glide, else a glide line.
    std::map<std::pair<long long, long long>, TPatternAxis> found;
    const double reach = 2 * (std::hypot(e1_.x(), e1_.y()) + std::hypot(e2_.x(), e2_.y()));
    const QRectF wide = bounds.adjusted(-reach, -reach, reach, reach);
    for (const TAffine& g : elements_) {
        if (g.Det() > 0) continue;
        const QPointF u = AxisDirection(g);
        const QPointF n(-u.y(), u.x());
        ForEachTranslation(wide, [&](double lx, double ly) {
            const double tx = g.Tx + lx, ty = g.Ty + ly;
            // The line lies halfway between a point and its image, hence the half. For x' = 100 -
            // x the translation across the line is 100 and the line is at x = 50.
            const double offset = (tx * n.x() + ty * n.y()) / 2;
            const double glide = tx * u.x() + ty * u.y();
            // The line's direction taken into [0, pi), so both ways of it meet.
            double angle = std::atan2(u.y(), u.x());
            // Turning the direction round also turns the normal, so the offset changes sign with
            // it. Only the key uses these adjusted values; the stored point and direction stay a
            // matching pair.
            double off = offset;
            if (angle < -1e-9) {
                angle += kPi;
                off = -off;
            }
            if (angle > kPi - 1e-9) {
                angle -= kPi;
                off = -off;
            }
            // Rounded to a millionth of a radian and a thousandth of a pixel, so that one line
            // reached through different elements gets one key despite rounding errors.
            const std::pair<long long, long long> key{std::llround(angle * 1e6),
                                                      std::llround(off * 1e3)};
            const QPointF point(n.x() * offset, n.y() * offset);
            const bool mirror = Near(glide, 0, 1e-6 * (1 + std::abs(tx) + std::abs(ty)));
            auto [it, fresh] = found.try_emplace(key, TPatternAxis{point, u, !mirror});
            // A mirror overrides a glide found earlier on the same line, and a later glide never
            // turns a mirror back, so the order of the elements does not matter.
            if (!fresh && mirror) it->second.Glide = false;
        });
    }
    std::vector<TPatternAxis> axes;
    for (const auto& [key, axis] : found) {
        // Keep lines that cross the bounds: the distance from the bounds' centre to the line is
        // below half its diagonal.
        const QPointF c = bounds.center();
        const double d = std::abs((c.x() - axis.Point.x()) * -axis.Direction.y() +
                                  (c.y() - axis.Point.y()) * axis.Direction.x());
        // This measures against the circle round the bounds, so a line passing just outside a
        // corner can be kept too.
        if (d <= std::hypot(bounds.width(), bounds.height()) / 2) axes.push_back(axis);
    }
    return axes;
}

} // namespace skrivel

namespace skrivel {

namespace {

std::int32_t PixelOf(double v) {
    return SaturateToCoordRange(static_cast<long double>(RoundHalfEven(v)));
}

} // namespace

TPatternSettings ScaledPattern(const TPatternSettings& pattern, double scale) {
    TPatternSettings p = pattern;
    const auto scaled = [&](std::uint16_t v) {
        return std::uint16_t(std::clamp<double>(std::rint(v * scale), 4, 65535));
    };
    p.CellSize = scaled(p.CellSize);
    p.SecondLength = scaled(p.SecondLength);
    return p;
}

// Brings stored settings into range before building: the group to a known id, the lengths to at
// least one pixel and the angle to 15..165 degrees. This keeps the cell from collapsing to a line,
// which would make the determinant 0. Unlike ScaledPattern it does not round the lengths.
TPatternGroup PatternGroupOf(const TPatternSettings& pattern, double scale) {
    const auto id =
        TPatternGroupId(std::clamp<std::int32_t>(pattern.Group, 0, kPatternGroupCount - 1));
    const double size = std::max(1.0, pattern.CellSize * scale);
    const double second = std::max(1.0, pattern.SecondLength * scale);
    const double angle = std::clamp<double>(pattern.Angle, 15, 165);
    return TPatternGroup(id, size, second, angle);
}

// Adds the images of the lines from index from on to the same list. Group must not be null. The
// work is done relative to the anchor, since the group's elements turn and reflect about the
// origin.
void AppendPatternImages(const TPatternPlace& place, std::vector<TLine>& lines, std::size_t from) {
    const TPatternGroup& group = *place.Group;
    const double ax = place.Anchor.x(), ay = place.Anchor.y();
    // The canvas seen from the anchor, widened by the margin. With a width of 800, an anchor at
    // 400 and a margin of 10, x runs from -410 to 409.
    const QRectF bounds(QPointF(-ax - place.Margin, -ay - place.Margin),
                        QPointF(place.Canvas.width() - 1 - ax + place.Margin,
                                place.Canvas.height() - 1 - ay + place.Margin));
    // Fixed before anything is added; otherwise the loop would go on to make images of the images.
    const std::size_t end = lines.size();
    for (std::size_t i = from; i < end; ++i) {
        // A copy and not a reference, because the push_back below may move the list's storage.
        const TLine line = lines[i];
        const double x0 = line.From.x() - ax, y0 = line.From.y() - ay;
        const double x1 = line.To.x() - ax, y1 = line.To.y() - ay;
        const QRectF box(QPointF(std::min(x0, x1), std::min(y0, y1)),
                         QPointF(std::max(x0, x1), std::max(y0, y1)));
        group.ForEachImage(box, bounds, [&](const TAffine& g) {
            // The identity without a translation is the line itself, already there.
            if (g.Tx == 0 && g.Ty == 0 && g.A == 1 && g.D == 1 && g.B == 0 && g.C == 0) return;
            lines.push_back({QPoint(PixelOf(ax + g.A * x0 + g.B * y0 + g.Tx),
                                    PixelOf(ay + g.C * x0 + g.D * y0 + g.Ty)),
                             QPoint(PixelOf(ax + g.A * x1 + g.B * y1 + g.Tx),
                                    PixelOf(ay + g.C * x1 + g.D * y1 + g.Ty))});
        });
    }
}

// An estimate: the elements per cell times the number of cells on the canvas, widened by the
// cell's sides. For p4 with a cell of 100 on 800 by 600, that is 4 * 1000 * 800 / 10000 = 320.
double PatternImagesPerLine(const TPatternGroup& group, QSize canvas) {
    const QPointF e1 = group.E1(), e2 = group.E2();
    const double order = double(group.Elements().size());
    if (group.Frieze()) return order * (canvas.width() / std::max(1.0, std::abs(e1.x())) + 2);
    const double area = std::max(1.0, std::abs(e1.x() * e2.y() - e2.x() * e1.y()));
    const double reach = std::hypot(e1.x(), e1.y()) + std::hypot(e2.x(), e2.y());
    return order * (canvas.width() + reach) * (canvas.height() + reach) / area;
}

// The same estimate straight from the settings, without building a group. The table holds the
// number of elements the closure finds for each id, so a change to the generators or to the order
// of the ids must be made here too.
double PatternImagesPerLine(const TPatternSettings& pattern, QSize canvas) {
    static constexpr int orders[kPatternGroupCount] = {1, 2, 2, 2, 2,  4, 4, 4, 4, 4, 8, 8,
                                                       3, 6, 6, 6, 12, 1, 2, 2, 2, 2, 4, 4};
    const auto id =
        TPatternGroupId(std::clamp<std::int32_t>(pattern.Group, 0, kPatternGroupCount - 1));
    const double a = std::max<double>(1, pattern.CellSize);
    const double b = std::max<double>(1, pattern.SecondLength);
    const double t = std::clamp<double>(pattern.Angle, 15, 165) * kPi / 180;
    const double order = orders[std::int32_t(id)];
    // These are the square cell's values. The rhombic and hexagonal cells also have two sides of
    // length a, so they replace only the area.
    double area = a * a, reach = 2 * a;
    switch (TPatternGroup::LatticeOf(id)) {
    case TLatticeKind::Oblique:
        area = a * b * std::sin(t);
        reach = a + b;
        break;
    case TLatticeKind::Rectangular:
        area = a * b;
        reach = a + b;
        break;
    case TLatticeKind::Rhombic:
        area = a * a * std::sin(t);
        break;
    case TLatticeKind::Square:
        break;
    case TLatticeKind::Hexagonal:
        area = a * a * std::numbers::sqrt3 / 2;
        break;
    case TLatticeKind::Frieze:
        return order * (canvas.width() / a + 2);
    }
    return order * (canvas.width() + reach) * (canvas.height() + reach) / area;
}

// Gives the cell borders, mirrors and glide lines in canvas pixels, working relative to the anchor
// and adding it back when the ends are rounded.
TPatternGuideLines PatternGuides(const TPatternGroup& group, QPoint anchor, QSize canvas) {
    TPatternGuideLines guides;
    const double ax = anchor.x(), ay = anchor.y();
    const double w = canvas.width(), h = canvas.height();
    const double far = 2 * (w + h) + 16;
    const QRectF bounds(QPointF(-ax, -ay), QPointF(w - ax, h - ay));
    const auto longLine = [&](std::vector<TLine>& out, QPointF p, QPointF u) {
        const double len = std::hypot(u.x(), u.y());
        if (len <= 0) return;
        const double dx = u.x() / len * far, dy = u.y() / len * far;
        out.push_back({QPoint(PixelOf(ax + p.x() - dx), PixelOf(ay + p.y() - dy)),
                       QPoint(PixelOf(ax + p.x() + dx), PixelOf(ay + p.y() + dy))});
    };
    const QPointF e1 = group.E1(), e2 = group.E2();
    if (group.Frieze()) {
        // The band's axis and the borders of its cells.
        longLine(guides.Cells, {0, 0}, {1, 0});
        // One border more than needed on either side. With an anchor at 400, a width of 800 and a
        // cell of 100, m runs from -5 to 5.
        const auto m0 = std::int64_t(std::floor(-ax / e1.x())) - 1;
        const auto m1 = std::int64_t(std::ceil((w - ax) / e1.x())) + 1;
        for (std::int64_t m = m0; m <= m1; ++m)
            longLine(guides.Cells, {double(m) * e1.x(), 0}, {0, 1});
    } else {
        // Lines along E1 through each n E2 and along E2 through each m E1 crossing the canvas.
        for (const auto& [along, across] : {std::pair{e1, e2}, std::pair{e2, e1}}) {
            const double nx = -along.y(), ny = along.x();
            // How far one step of the other side moves across these lines. The normal is not of
            // unit length, but its length cancels in the division below.
            const double step = across.x() * nx + across.y() * ny;
            if (std::abs(step) < 1e-9) continue;
            double lo = 1e300, hi = -1e300;
            for (QPointF c :
                 {bounds.topLeft(), bounds.topRight(), bounds.bottomLeft(), bounds.bottomRight()}) {
                // The number of the line through this corner, as a fraction. The corners are the
                // extremes of the canvas in any direction, so the lines from the lowest to the
                // highest cover it. With rows 80 apart, a corner at y = 300 gives 3.75, and the
                // rows go on to 4.
                const double k = (c.x() * nx + c.y() * ny) / step;
                lo = std::min(lo, k);
                hi = std::max(hi, k);
            }
            for (auto k = std::int64_t(std::floor(lo)); k <= std::int64_t(std::ceil(hi)); ++k)
                longLine(guides.Cells, {double(k) * across.x(), double(k) * across.y()}, along);
        }
    }
    for (const TPatternAxis& axis : group.Axes(bounds)) {
        if (!axis.Glide) {
            longLine(guides.Mirrors, axis.Point, axis.Direction);
            continue;
        }
        // Dashes of 8 pixels with gaps of 6 along the line, over the part near the canvas.
        const double reach = std::hypot(w, h) + 16;
        const QPointF c = bounds.center();
        // The place on the line nearest the canvas centre. The direction has unit length, so t
        // counts pixels, and going one canvas diagonal either way from here covers the visible
        // part.
        const double t0 = (c.x() - axis.Point.x()) * axis.Direction.x() +
                          (c.y() - axis.Point.y()) * axis.Direction.y();
        for (double t = t0 - reach; t < t0 + reach; t += 14) {
            const QPointF a = axis.Point + axis.Direction * t;
            const QPointF b = axis.Point + axis.Direction * (t + 8);
            guides.Glides.push_back({QPoint(PixelOf(ax + a.x()), PixelOf(ay + a.y())),
                                     QPoint(PixelOf(ax + b.x()), PixelOf(ay + b.y()))});
        }
    }
    return guides;
}

} // namespace skrivel

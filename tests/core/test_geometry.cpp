// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Numerics.h"
#include "base/TWorkerPool.h"
#include "drawing/TBandedRedraw.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TGeometry.h"
#include "drawing/TRescale.h"
#include "testkit/core/Pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace skrivel {
namespace {

// Holds the faster drawing code to exact agreement with slower reference code, since a result that
// is merely close counts as a failure. Each context case goes through Fan into a TSegmentContext,
// and the reference and fast geometry then turn the same point list into lines that must be equal.
// Scaling is compared bit by bit with ReferenceScale, and guide rays with fixed expected ends. The
// last test replays one seeded drawing through engines with different numbers of threads and
// compares pixels. The tests share no state, and every generator has a fixed seed.
TMirrorFan Fan(int first, int spacing) {
    TMirrorFan fan;
    fan.FirstMirrorAngle = first > 0 ? double(DegToRad(first)) : 0.0;
    if (spacing > 0) {
        // Integer division drops a last partial gap: a spacing of 7 gives 51 mirrors, which cover
        // 357 of the 360 degrees.
        fan.MirrorCount = 360 / spacing;
        fan.MirrorStep = double(DegToRad(spacing));
    }
    return fan;
}

struct ContextCase {
    // Becomes part of the test name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    int degrees, times, first, spacing;
    QPoint centre;
};

const ContextCase kContexts[] = {
    {"Defaults", 36, 9, 15, 30, {100, 100}},
    {"Heaviest", 1, 100, 0, 1, {960, 540}},
    {"WholeTurns", 360, 100, 360, 7, {425, 212}},
    {"NoTurn", 0, 3, 330, 30, {0, 0}},
    {"Halves", 180, 2, 90, 180, {1, 1}},
    {"Odd", 7, 51, 345, 15, {1919, 1079}},
    {"FarCentre", 90, 4, 45, 90, {1 << 29, -(1 << 29)}},
};

void PrintTo(const ContextCase& c, std::ostream* os) {
    *os << c.name;
}

class FastGeometry : public ::testing::TestWithParam<ContextCase> {
protected:
    // The fan and the turn are filled in even when their switch is off, so both geometries must
    // obey the switches and not merely find empty settings.
    TSegmentContext Context(bool rotation, bool kaleidoscope) const {
        const ContextCase& c = GetParam();
        TSegmentContext context;
        context.Centre = c.centre;
        context.Rotation = {c.degrees, c.times, rotation};
        context.Fan = Fan(c.first, c.spacing);
        context.Kaleidoscope = kaleidoscope;
        return context;
    }

    // Both paths on the same segments must give the very same lines.
    void ExpectSameLines(const TSegmentContext& context, const std::vector<TOffset>& points) {
        const TReferenceGeometry reference(context);
        const TFastGeometry fast(context);
        std::vector<TLine> expected, actual;
        for (std::size_t i = 1; i < points.size(); ++i) {
            // Emptied for each segment, so that a mismatch is reported against the segment that
            // caused it.
            expected.clear();
            actual.clear();
            reference.AppendSegmentLines(points[i - 1], points[i], expected);
            fast.AppendSegmentLines(points[i - 1], points[i], actual);
            // Must precede the loop, which indexes actual by the length of expected. A failed
            // assertion leaves only this helper, so the calling test goes on with its next
            // combination.
            ASSERT_EQ(actual.size(), expected.size());
            for (std::size_t l = 0; l < expected.size(); ++l)
                ASSERT_EQ(actual[l], expected[l])
                    << "segment (" << points[i - 1].X << "," << points[i - 1].Y << ")-("
                    << points[i].X << "," << points[i].Y << "), line " << l;
        }
    }
};

// Small offsets give exact halves (a radius of 1 at 60 degrees), and offsets of .5 round to
// even; far-off points leave the range doubles hold exactly; everything in between at random.
std::vector<TOffset> AdversarialPoints(std::uint32_t seed, std::size_t count) {
    std::mt19937 gen(seed);
    std::vector<TOffset> points;
    const auto pick = [&gen](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(gen);
    };
    for (std::size_t i = 0; i < count; ++i) {
        // Neighbouring points form a segment, so cycling through the kinds also gives segments
        // from one kind to another, such as from a tiny offset to a half. The last two of every
        // six points take the default: a count of 600 gives 100 of each special kind and 200
        // ordinary ones.
        switch (i % 6) {
        case 0:
            points.push_back({double(pick(-3, 3)), double(pick(-3, 3))});
            break;
        case 1:
            points.push_back({pick(-40, 40) + 0.5, pick(-40, 40) - 0.5});
            break;
        case 2:
            points.push_back(
                {double(pick(-(1 << 30), 1 << 30)), double(pick(-(1 << 30), 1 << 30))});
            break;
        case 3:
            // A huge X with a tiny Y puts the point very close to the horizontal axis, or on it
            // when Y is 0.
            points.push_back({double(pick(-70'000'000, 70'000'000)), double(pick(-9, 9))});
            break;
        default:
            points.push_back({double(pick(-900, 900)), double(pick(-900, 900))});
        }
    }
    return points;
}

TEST_P(FastGeometry, GivesTheReferenceLinesForEveryKindOfPoint) {
    // Heaviest, WholeTurns and Odd get 120 points, which is 119 segments for each combination of
    // switches; the other contexts get 600.
    const std::size_t count = GetParam().spacing == 1 || GetParam().times > 50 ? 120 : 600;
    const std::vector<TOffset> points = AdversarialPoints(1234, count);
    for (const bool rotation : {false, true})
        for (const bool kaleidoscope : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "rotation " << rotation << ", kaleidoscope " << kaleidoscope);
            ExpectSameLines(Context(rotation, kaleidoscope), points);
        }
}

TEST_P(FastGeometry, GivesTheReferenceLinesAroundTheFullTurnAndTheAxes) {
    // Points on and next to the axes and the diagonals, where angles sit at 0, at just under
    // one turn and on mirrors.
    std::vector<TOffset> points;
    // Five radii, nine shifts and four points each make 180 points. A radius of 1 also yields the
    // centre itself: dx = 1 and dy = 0 turn (-r + dx, dy) into (0, 0), a point with no angle of
    // its own.
    for (int r : {1, 2, 5, 99, 1000})
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                points.push_back({double(r), double(dy)});
                points.push_back({double(-r + dx), double(dy)});
                points.push_back({double(dx), double(r)});
                points.push_back({double(r + dx), double(-r + dy)});
            }
    ExpectSameLines(Context(true, true), points);
}

INSTANTIATE_TEST_SUITE_P(Contexts, FastGeometry, ::testing::ValuesIn(kContexts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- rounding at the halves ----

// Values on and a few units in the last place either side of the halves where rounding turns,
// and of the whole numbers, at every scale from a pixel to beyond where every double is whole;
// with the ends of the coordinate range, the infinities, NaN, the smallest values and zeros.
double HardValue(std::mt19937_64& gen) {
    const auto pick = [&gen](std::uint64_t n) { return gen() % n; };
    if (pick(6) == 0) {
        const double kLimit = kCoordLimit;
        const double special[] = {0.0,
                                  -0.0,
                                  0.49999999999999994,
                                  -0.49999999999999994,
                                  kLimit,
                                  kLimit - 0.5,
                                  kLimit + 0.5,
                                  -kLimit - 0.5,
                                  0x1p52 - 0.5,
                                  0x1p52 + 1,
                                  -0x1p53 - 2,
                                  1e300,
                                  -1e300,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::denorm_min(),
                                  -std::numeric_limits<double>::denorm_min()};
        return special[pick(std::size(special))];
    }
    const int bits = 1 + int(pick(55));
    double v = double(gen() >> (64 - bits)) + (pick(3) ? 0.5 : 0.0);
    for (int n = int(pick(7)) - 3; n != 0; n += n > 0 ? -1 : 1)
        v = std::nextafter(v, n > 0 ? HUGE_VAL : -HUGE_VAL);
    return pick(2) ? -v : v;
}

// The pixel the redraw makes of a stored point, worked in double, is the long double rule's:
// for the segment alone and for the segment's first line under copies and images.
TEST(PointPixels, AreTheLongDoubleRoundingOnHalvesAtEveryScale) {
    std::mt19937_64 gen(31);
    for (const QPoint centre : {QPoint(960, 540), QPoint(1 << 29, -(1 << 29))}) {
        TSegmentContext plain;
        plain.Centre = centre;
        TSegmentContext heavy = plain;
        heavy.Rotation = {36, 9, true};
        heavy.Fan = Fan(15, 30);
        heavy.Kaleidoscope = true;
        const TReferenceGeometry reference(plain);
        const TFastGeometry fast(plain), fastHeavy(heavy);
        std::vector<TLine> expected, actual;
        for (int i = 0; i < 100'000; ++i) {
            const TOffset a{HardValue(gen), HardValue(gen)}, b{HardValue(gen), HardValue(gen)};
            expected.clear();
            reference.AppendSegmentLines(a, b, expected);
            ASSERT_EQ(fast.PixelOf(a), expected[0].From) << a.X << ", " << a.Y;
            ASSERT_EQ(fast.PixelOf(b), expected[0].To) << b.X << ", " << b.Y;
            actual.clear();
            fast.AppendSegmentLines(a, b, actual);
            ASSERT_EQ(actual, expected) << a.X << ", " << a.Y << " to " << b.X << ", " << b.Y;
            actual.clear();
            fastHeavy.AppendSegmentLines(a, b, actual);
            ASSERT_EQ(actual[0], expected[0]) << a.X << ", " << a.Y << " to " << b.X << ", " << b.Y;
        }
    }
}

// Rotated copies and mirror images whose exact place is a half: points of odd radius on the
// axes and the diagonals turned or reflected by multiples of 30 and 45 degrees, at radii up to
// where doubles tell a half apart from its neighbours only just, and points a pixel from them.
struct HalvesCase {
    const char* name;
    int degrees, times, first, spacing;
};

void PrintTo(const HalvesCase& c, std::ostream* os) {
    *os << c.name;
}

class CopiesAtHalves : public ::testing::TestWithParam<HalvesCase> {};

TEST_P(CopiesAtHalves, GiveTheReferenceLines) {
    const HalvesCase& c = GetParam();
    TSegmentContext context;
    context.Centre = {425, 212};
    context.Rotation = {c.degrees, c.times, c.times > 0};
    context.Fan = Fan(c.first, c.spacing);
    context.Kaleidoscope = c.spacing > 0;
    const TReferenceGeometry reference(context);
    const TFastGeometry fast(context);
    std::mt19937_64 gen(7);
    std::vector<TOffset> points;
    for (int i = 0; i < 4000; ++i) {
        const int bits = 1 + int(gen() % 26);
        const double r = double((gen() >> (64 - bits)) | 1);
        const int jx = int(gen() % 3) - 1, jy = int(gen() % 3) - 1;
        const double directions[][2] = {{1, 0}, {0, 1},  {-1, 0}, {0, -1},
                                        {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
        const auto& d = directions[gen() % 8];
        points.push_back({d[0] * r + (i % 4 == 0 ? jx : 0), d[1] * r + (i % 4 == 0 ? jy : 0)});
    }
    std::vector<TLine> expected, actual;
    int halves = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        expected.clear();
        actual.clear();
        reference.AppendSegmentLines(points[i - 1], points[i], expected);
        fast.AppendSegmentLines(points[i - 1], points[i], actual);
        ASSERT_EQ(actual, expected) << "segment (" << points[i - 1].X << "," << points[i - 1].Y
                                    << ")-(" << points[i].X << "," << points[i].Y << ")";
        // How many copies of the first point lie a hair from a half, as a check on the sample.
        const TStrokePoint p = WholePoint(points[i - 1]);
        for (int t = 1; t <= std::max(c.times, 0); ++t) {
            const long double a = p.Angle + t * DegToRad(c.degrees);
            const long double x = std::cos(a) * p.Radius;
            halves += std::fabs(std::fabs(x - std::floor(x)) - 0.5L) < 1e-9L;
        }
    }
    if (c.times > 0) {
        EXPECT_GT(halves, 100) << "the sample lands copies on halves";
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, CopiesAtHalves,
                         ::testing::Values(HalvesCase{"Sixty", 60, 5, 0, 0},
                                           HalvesCase{"Thirty", 30, 11, 0, 0},
                                           HalvesCase{"OneDegree", 1, 100, 0, 0},
                                           HalvesCase{"ThreeHundred", 300, 7, 0, 0},
                                           HalvesCase{"MirrorsAt15", 0, 0, 15, 30},
                                           HalvesCase{"MirrorsAt0By60", 0, 0, 0, 60},
                                           HalvesCase{"Both", 30, 11, 15, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the guides ----

struct RayCase {
    const char* name;
    // In radians, counter-clockwise from the right.
    double angle;
    QPoint centre;
    QSize size;
    // An offset from the centre with y growing upwards, not a position in the picture: Up expects
    // (0, 100).
    QPoint end;
};

class GuideRay : public ::testing::TestWithParam<RayCase> {};

TEST_P(GuideRay, EndsOnTheBorderInWholePixels) {
    const RayCase& c = GetParam();
    EXPECT_EQ(RayEnd(c.angle, c.centre, c.size), c.end);
}

// Half an odd size is cut towards zero on both sides; along the ray the distance is cut too.
INSTANTIATE_TEST_SUITE_P(
    Angles, GuideRay,
    ::testing::Values(
        RayCase{"Right", 0.0, {100, 100}, {201, 201}, {100, 0}},
        RayCase{"Up", double(Pi / 2), {100, 100}, {201, 201}, {0, 100}},
        RayCase{"Left", double(Pi), {100, 100}, {201, 201}, {-100, 0}},
        RayCase{"Down", double(3 * Pi / 2), {100, 100}, {201, 201}, {0, -100}},
        RayCase{"ThirtyDegrees", double(Pi / 6), {100, 50}, {201, 101}, {100, 57}},
        RayCase{"JustBelowOneTurn", double(2 * Pi) - 1e-13, {100, 100}, {201, 201}, {100, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MirrorGuides, AreTheAxesWithoutMirrorsAndRaysFromTheCentreWithThem) {
    // An empty fan has no mirrors. The axes then cross at the centre and run to the full width and
    // height, so they end at 101 and 81 and not one less.
    const TGuides axes = MirrorGuides({}, {50, 40}, {101, 81});
    EXPECT_EQ(axes.Pen, (TPen{1, clBlack}));
    EXPECT_EQ(axes.Lines, (std::vector<TLine>{{{0, 40}, {101, 40}}, {{50, 0}, {50, 81}}}));

    const TMirrorFan fan = MirrorFanOf({15, 30, true});
    ASSERT_EQ(fan.MirrorCount, 12);
    const TGuides rays = MirrorGuides(fan, {100, 100}, {201, 201});
    EXPECT_EQ(rays.Pen, (TPen{4, clGray}));
    // Stops the test here on a wrong count, because the first line is read by index below.
    ASSERT_EQ(rays.Lines.size(), 12u);
    for (const TLine& line : rays.Lines)
        EXPECT_EQ(line.From, QPoint(100, 100));
    const QPoint first = RayEnd(fan.FirstMirrorAngle, {100, 100}, {201, 201});
    EXPECT_EQ(rays.Lines[0].To, QPoint(100 + first.x(), 100 - first.y())) << "y grows down";
}

// Every way of scaling, on this processor, against the rule, bit for bit.
class Rescale : public ::testing::TestWithParam<TRescalePath> {};

TEST_P(Rescale, ScalesExactlyAsTheRule) {
    if (!RescalePathAvailable(GetParam())) GTEST_SKIP() << "not on this processor";
    std::mt19937_64 gen(99);
    std::uniform_int_distribution<int> size(1, 8000);
    // An odd count, so a path that takes offsets in pairs or larger groups also has a remainder to
    // handle.
    std::vector<TOffset> offsets(200'001);
    // Values at the ends of the range, where the plain path's exact remainder cannot be had.
    const double far[] = {0x1p1000, -0x1p995, 0x1p-1000, 0x1p-1070, 1e308, -0.0, 0x1p-900, 3.0};
    int roundedTwice = 0;
    for (int trial = 0; trial < 6; ++trial) {
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            // A whole number from -2^31 to 2^31 - 1, while b is never negative and can use all 53
            // bits of a double's precision.
            const double a = double(std::int64_t(gen() % (1ull << 32)) - (1ll << 31));
            const double b = std::ldexp(double(gen() >> 11), -int(gen() % 40));
            offsets[i] = {i % 3 ? a : b, i % 5 ? b : a};
            // Every 101st X becomes an extreme value. The factor varies it and also brings in
            // infinity: 1e308 first comes up at i = 404, and 405 times that overflows.
            if (i % 101 == 0) offsets[i].X = far[(i / 101) % std::size(far)] * (1 + double(i));
        }
        const double sx = double(LongDouble(size(gen)) / size(gen));
        // The first trial leaves the height unscaled, as when only the width changes.
        const double sy = trial == 0 ? 1.0 : double(LongDouble(size(gen)) / size(gen));
        std::vector<TOffset> expected = offsets;
        for (TOffset& o : expected) {
            // Has to come before the next line overwrites o.X, as it compares the rule with a
            // plain product of the unscaled value.
            roundedTwice += ReferenceScale(o.X, sx) != o.X * sx;
            o = {ReferenceScale(o.X, sx), ReferenceScale(o.Y, sy)};
        }
        ScaleOffsetsWith(GetParam(), offsets, sx, sy);
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            // Compared as bits because == on doubles takes 0.0 and -0.0 as equal.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(offsets[i].X),
                      std::bit_cast<std::uint64_t>(expected[i].X))
                << i << " " << expected[i].X;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(offsets[i].Y),
                      std::bit_cast<std::uint64_t>(expected[i].Y))
                << i;
        }
    }
    // Without such products a path that simply multiplies could pass unnoticed.
    EXPECT_GT(roundedTwice, 0) << "the sample holds products where rounding twice differs";
}

// Here ScaleOffsets picks the path itself. The parameterised tests are registered under
// Paths/Rescale, so the shared suite name does not clash.
TEST(Rescale, TheChosenPathScalesAsTheRule) {
    std::vector<TOffset> offsets = {{1.0 / 3, 2.0 / 3}, {5, -7}, {0x1p1000, 0x1p-1070}};
    std::vector<TOffset> expected = offsets;
    for (TOffset& o : expected)
        o = {ReferenceScale(o.X, 0.7), ReferenceScale(o.Y, 1.3)};
    ScaleOffsets(offsets, 0.7, 1.3);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(offsets[i].X),
                  std::bit_cast<std::uint64_t>(expected[i].X));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(offsets[i].Y),
                  std::bit_cast<std::uint64_t>(expected[i].Y));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Rescale,
                         ::testing::Values(TRescalePath::Plain, TRescalePath::Avx2Fma),
                         [](const auto& info) {
                             // Every value but Plain gets the second name, so a third path needs a
                             // name of its own here; duplicate test names are rejected.
                             return info.param == TRescalePath::Plain ? "Plain" : "Avx2Fma";
                         });

// A random drawing: strokes of mixed colours and widths, some far off, under settings that
// change from stroke to stroke the way a user changes them.
struct TDrawingCase {
    std::uint32_t seed;
    bool rotation, kaleidoscope, guides;
    bool onePen = false; // every stroke with the same pen: strokes are drawn together
};

// Everything random comes from the case's seed, so two engines given the same case receive the
// same calls in the same order. The pixel comparisons rest on this.
void Draw(TDrawingEngine& engine, const TDrawingCase& c) {
    std::mt19937 gen(c.seed);
    TDrawSettings settings;
    // Turn and mirror settings hold for the whole drawing; only the pen can change between
    // strokes. The number of times may be 0, while the mirror spacing is at least 1.
    settings.Rotation = {int(gen() % 361), int(gen() % 12), c.rotation};
    settings.Kaleidoscope = {int(gen() % 361), 1 + int(gen() % 90), c.kaleidoscope};
    settings.Guides.ShowMirrors = c.guides;
    const TColor colors[] = {clBlue, clRed, clBlack, clLime, clGray, 0x123456};
    for (int s = 0; s < 40; ++s) {
        settings.Pen.Color = c.onePen ? clRed : colors[gen() % 6];
        settings.Pen.Width = c.onePen ? 3 : 1 + int(gen() % 10);
        engine.SetSettings(settings);
        engine.DeriveMirrorFan();
        int x = int(gen() % 300), y = int(gen() % 200);
        engine.BeginStroke(x, y);
        // May be 0, which leaves a stroke with nothing but its starting point.
        const int points = int(gen() % 60);
        for (int i = 0; i < points; ++i) {
            x += int(gen() % 17) - 8;
            y += int(gen() % 17) - 8;
            // About one point in fifty jumps far past the right edge. The stroke cannot come back,
            // as 59 steps of at most 8 pixels undo only 472 of the 5000.
            if (gen() % 50 == 0) x += 5000;
            engine.AddPoint(x, y);
        }
        engine.EndStroke();
    }
}

TEST(ParallelRedraw, GivesTheSequentialPixelsOnAnyNumberOfThreads) {
    const TDrawingCase cases[] = {{1, false, false, false},      {2, true, false, true},
                                  {3, false, true, true},        {4, true, true, false},
                                  {5, false, false, true, true}, {6, true, false, false, true}};
    for (const TDrawingCase& c : cases) {
        SCOPED_TRACE(c.seed);
        // The sequential picture: every segment drawn one after the other on this thread.
        auto canvas = std::make_shared<TCanvas>(301, 203);
        TWorkerPool single(0);
        TDrawingEngine sequential(canvas, &single);
        sequential.CanvasResized(301, 203);
        Draw(sequential, c);
        const QImage live = canvas->Image().copy();
        sequential.ClearImage();
        sequential.DrawMirrors();
        for (std::int32_t i = 0; i < sequential.StrokeCount(); ++i)
            for (std::int32_t k = 1; k <= sequential.Stroke(i).LastIndex(); ++k)
                sequential.DrawSegment(i, k);
        const QImage expected = canvas->Image().copy();
        ASSERT_GT(CountInk(expected), 1000);

        for (const int threads : {1, 2, 3, 7}) {
            SCOPED_TRACE(threads);
            TWorkerPool pool(threads - 1);
            auto other = std::make_shared<TCanvas>(301, 203);
            TDrawingEngine parallel(other, &pool);
            parallel.CanvasResized(301, 203);
            Draw(parallel, c);
            EXPECT_EQ(DifferingPixels(other->Image(), live), 0) << "drawn live";
            parallel.RedrawAll();
            EXPECT_EQ(DifferingPixels(other->Image(), expected), 0);
        }
    }
}

// Over two batches of lines, each stroke scribbling over a cell of a grid and a little into the
// cells beside it, in colours that differ from its neighbours', the guides under them: each
// batch is drawn over the one before, band by band, while the next one's lines are worked out,
// on any number of threads.
TEST(ParallelRedraw, DrawsEachBatchOverTheOnesBefore) {
    TDrawSettings settings;
    settings.Guides.ShowMirrors = true;
    const int strokes = 40; // in a grid of 8 x 5 cells of 75 x 80 pixels
    const int points = int(5 * TBandedRedraw::kBatchLines / 2 / strokes);
    const auto draw = [&](TDrawingEngine& engine) {
        std::mt19937 gen(5);
        const TColor colors[] = {clBlue, clRed, clBlack, clLime, 0x123456, clGray, clYellow};
        for (int s = 0; s < strokes; ++s) {
            settings.Pen.Color = colors[s % 7];
            settings.Pen.Width = 1 + s % 4;
            engine.SetSettings(settings);
            engine.DeriveMirrorFan();
            const QRect cell = QRect(s % 8 * 75, s / 8 * 80, 75, 80).adjusted(-12, -12, 12, 12);
            int x = cell.center().x(), y = cell.center().y();
            engine.BeginStroke(x, y);
            for (int i = 1; i < points; ++i) {
                x = std::clamp(x + int(gen() % 9) - 4, cell.left(), cell.right());
                y = std::clamp(y + int(gen() % 9) - 4, cell.top(), cell.bottom());
                engine.AddPoint(x, y);
            }
            engine.EndStroke();
        }
    };
    auto canvas = std::make_shared<TCanvas>(601, 401);
    TWorkerPool single(0);
    TDrawingEngine sequential(canvas, &single);
    sequential.CanvasResized(601, 401);
    draw(sequential);
    sequential.ClearImage();
    sequential.DrawMirrors();
    for (std::int32_t i = 0; i < sequential.StrokeCount(); ++i)
        for (std::int32_t k = 1; k <= sequential.Stroke(i).LastIndex(); ++k)
            sequential.DrawSegment(i, k);
    const QImage expected = canvas->Image().copy();
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        TWorkerPool pool(threads - 1);
        auto other = std::make_shared<TCanvas>(601, 401);
        TDrawingEngine parallel(other, &pool);
        parallel.CanvasResized(601, 401);
        draw(parallel);
        parallel.RedrawAll();
        EXPECT_EQ(DifferingPixels(other->Image(), expected), 0);
    }
}

} // namespace
} // namespace skrivel

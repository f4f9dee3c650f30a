// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Numerics.h"
#include "drawing/TSegments.h"
#include "testkit/core/Names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace skrivel {
namespace {

struct PolarCase {
    std::int32_t x, y;
    double radius;
    long double angle;
};

void PrintTo(const PolarCase& c, std::ostream* os) {
    *os << "(" << c.x << ", " << c.y << ")";
}

class PolarForm : public ::testing::TestWithParam<PolarCase> {};

TEST_P(PolarForm, RadiusIsRoundedAndAngleLiesInOneTurn) {
    const PolarCase& c = GetParam();
    TStrokePoint p;
    p.X = c.x;
    p.Y = c.y;
    ComputePolar(p);
    EXPECT_EQ(p.Radius, c.radius);
    EXPECT_NEAR(p.Angle, double(c.angle), 1e-12);
    EXPECT_GE(p.Angle, 0.0);
    EXPECT_LT(p.Angle, double(2 * Pi));
    EXPECT_FALSE(std::signbit(p.Angle)) << "angle must not be -0";
}

INSTANTIATE_TEST_SUITE_P(
    Points, PolarForm,
    ::testing::Values(PolarCase{0, 0, 0, 0},          // the centre
                      PolarCase{7, 0, 7, 0},          // straight right
                      PolarCase{-5, 0, 5, Pi},        // straight left
                      PolarCase{0, -5, 5, Pi / 2},    // straight above (y grows down)
                      PolarCase{0, 5, 5, 3 * Pi / 2}, // straight below
                      PolarCase{3, -4, 5, std::atan2(4.0L, 3.0L)},
                      PolarCase{1, 1, 1, 2 * Pi - Pi / 4}, // sqrt 2 rounds down
                      PolarCase{2, 2, 3, 2 * Pi - Pi / 4}, // sqrt 8 rounds up
                      // Beyond 32 bits the sum of squares must not wrap.
                      PolarCase{100000, 100000, 141421, 2 * Pi - Pi / 4},
                      PolarCase{std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::min(), 3037000500.0,
                                Pi / 2 + Pi / 4}),
    [](const auto& info) {
        std::string full = "X";
        return full.append(Signed(info.param.x)).append("Y").append(Signed(info.param.y));
    });

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(RoundHalfEven(0.5L), 0);
    EXPECT_EQ(RoundHalfEven(1.5L), 2);
    EXPECT_EQ(RoundHalfEven(2.5L), 2);
    EXPECT_EQ(RoundHalfEven(-2.5L), -2);
    EXPECT_EQ(RoundToCoord(1e30L), kCoordLimit);
    EXPECT_EQ(RoundToCoord(-1e30L), -kCoordLimit);
    // The double form without a library call gives what rint gives, sign of zero included.
    for (const double v : {0.5, 1.5, 2.5, -0.5, -2.5, 0.49999999999999994, 4503599627370495.5,
                           -4503599627370497.0, 1e300, -0.0, 0.0, 7.25, -7.75}) {
        EXPECT_EQ(RoundHalfEven(v), std::rint(v)) << v;
        EXPECT_EQ(std::signbit(RoundHalfEven(v)), std::signbit(std::rint(v))) << v;
    }
}

// Facts of long double arithmetic stored in doubles that the mirror guides depend on.
TEST(AngleArithmetic, SumsOfRoundedAnglesAroundOneTurn) {
    const long double twoPi = 2 * Pi;
    EXPECT_LT(double(DegToRad(360)), twoPi) << "the double nearest 2*pi lies below it";

    const auto fanEnd = [](int first, int spacing, int steps) {
        double a = double(DegToRad(first));
        const double step = double(DegToRad(spacing));
        for (int i = 0; i < steps; ++i)
            a = double(a + LongDouble(step));
        return a;
    };
    EXPECT_GT(fanEnd(330, 30, 1), twoPi);
    EXPECT_GT(fanEnd(120, 120, 2), twoPi);
    EXPECT_GT(fanEnd(30, 30, 11), twoPi);
    EXPECT_LE(fanEnd(90, 90, 3), twoPi);
    EXPECT_LE(fanEnd(180, 180, 1), twoPi);
    EXPECT_LE(fanEnd(270, 90, 1), twoPi);
    EXPECT_LE(fanEnd(345, 15, 1), twoPi);
}

} // namespace
} // namespace skrivel

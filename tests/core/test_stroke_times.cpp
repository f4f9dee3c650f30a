// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TDrawingSnapshot.h"
#include "drawing/TStrokeTimes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace skrivel {
namespace {

// The compact form: every step comes back, short and long alike, over chunk ends, and a point's
// time is found from its mark as well as by walking.
TEST(PointTimes, CompactFormGivesBackEveryStep) {
    // Steps around the escape (254, 255, 256), long pauses, and a run of zeros.
    const std::vector<std::uint32_t> pattern = {8, 0, 254, 255, 256, 70'000, 1, 16'777'216, 0, 3};
    for (const std::size_t points : {std::size_t(1), std::size_t(2), std::size_t(63),
                                     std::size_t(64), std::size_t(65), std::size_t(100'000)}) {
        SCOPED_TRACE(points);
        std::vector<std::uint32_t> ms(points, 0);
        for (std::size_t i = 1; i < points; ++i)
            ms[i] = ms[i - 1] + pattern[i % pattern.size()] % (points > 1000 ? 300 : ~0u);
        TPointTimes direct;
        direct.Start(123'456'789'012ull);
        for (std::size_t i = 1; i < points; ++i)
            direct.Add(ms[i]);
        // As the engine keeps them: the press, point 0's step, then each step.
        TTimeSteps steps;
        steps.Add(123'456'789'012ull);
        for (std::size_t i = 0; i < points; ++i)
            steps.Add(i == 0 ? 0 : ms[i] - ms[i - 1]);
        steps.Trim();
        const TPointTimes kept = TimesOf(steps, points);
        EXPECT_EQ(kept, direct);
        ASSERT_EQ(kept.size(), points);
        EXPECT_EQ(kept.StartMs(), 123'456'789'012ull);
        for (std::size_t i = 0; i < points; ++i)
            ASSERT_EQ(kept.At(i), ms[i]) << i;
        // Back into the engine's form and out again, and through the file's steps.
        EXPECT_EQ(TimesOf(StepsOf(kept), points), direct);
        TPointTimes read;
        ASSERT_TRUE(read.SetSteps(kept.StartMs(), kept.Steps(), points));
        EXPECT_EQ(read, direct);
        // A later part alone, as a piece of a stroke is put aside.
        if (points > 10) {
            const TPointTimes part = TimesOf(steps, points, 7, 3);
            ASSERT_EQ(part.size(), 3u);
            EXPECT_EQ(part.StartMs(), 123'456'789'012ull + ms[7]);
            EXPECT_EQ(part.At(2), ms[9] - ms[7]);
        }
    }
}

TEST(PointTimes, StepsForAnotherNumberOfPointsAreRefused) {
    TPointTimes times;
    times.Start(0);
    times.Add(300);
    times.Add(301);
    TPointTimes read;
    EXPECT_TRUE(read.SetSteps(5, times.Steps(), 3));
    EXPECT_FALSE(read.SetSteps(5, times.Steps(), 2));
    EXPECT_FALSE(read.SetSteps(5, times.Steps(), 4));
    EXPECT_TRUE(read.empty());
    // An escape cut short, and a sum past 2^32 - 1.
    const std::vector<std::uint8_t> cut = {255, 0x80};
    EXPECT_FALSE(read.SetSteps(0, cut, 2));
    const std::vector<std::uint8_t> huge = {255, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 255, 0x80, 0x01};
    EXPECT_FALSE(read.SetSteps(0, huge, 3));
}

// A drawing made on an engine whose clock the test moves.
class StrokeTimes : public ::testing::Test {
protected:
    std::uint64_t clock = 5'000'000;
    std::shared_ptr<TCanvas> canvas = std::make_shared<TCanvas>();
    TDrawingEngine engine{canvas};

    void SetUp() override {
        engine.SetClock([this] { return clock; });
        engine.CanvasResized(200, 150);
    }
    // A stroke of `steps.size() + 1` points, the clock moved by each step before its point.
    void Stroke(std::uint64_t pauseBefore, const std::vector<std::uint64_t>& steps) {
        clock += pauseBefore;
        engine.BeginStroke(100, 75);
        int x = 100;
        for (const std::uint64_t step : steps) {
            clock += step;
            engine.AddPoint(++x, 75);
        }
        engine.EndStroke();
    }
    void Fill(std::uint64_t pauseBefore) {
        clock += pauseBefore;
        engine.FillAt(5, 5);
    }
    // The drawing below: moments from its first action on.
    void DrawSample() {
        Stroke(0, {8, 16, 0, 300});        // press at 0; points at 0, 8, 24, 24, 324
        Fill(1'000);                       // 1324
        Stroke(100'000, {70'000, 2, 254}); // press at 101324; points at 0, 70000, 70002, 70256
    }
    static void ExpectSample(const TDrawingDocument& doc, std::uint64_t offset = 0) {
        ASSERT_TRUE(HasDrawingTimes(doc));
        ASSERT_EQ(doc.Strokes.size(), 2u);
        ASSERT_EQ(doc.Fills.size(), 1u);
        EXPECT_EQ(StrokeStartMs(doc, 0), offset + 0);
        EXPECT_EQ(StrokeStartMs(doc, 1), offset + 101'324);
        EXPECT_EQ(FillMs(doc, 0), offset + 1'324);
        const std::uint32_t first[] = {0, 8, 24, 24, 324};
        for (std::int32_t p = 0; p < 5; ++p)
            EXPECT_EQ(PointMs(doc, 0, p), first[p]) << p;
        const std::uint32_t second[] = {0, 70'000, 70'002, 70'256};
        for (std::int32_t p = 0; p < 4; ++p)
            EXPECT_EQ(PointMs(doc, 1, p), second[p]) << p;
    }
};

TEST_F(StrokeTimes, TheDrawingAnswersTheClocksMoments) {
    DrawSample();
    ExpectSample(engine.Document());
    // The snapshot the recovery writes from carries them too.
    TDrawingDocument fromSnapshot;
    ASSERT_TRUE(engine.Snapshot().TakeDocument(fromSnapshot));
    ExpectSample(fromSnapshot);
}

TEST_F(StrokeTimes, UndoRedoAndClearCarryTheTimes) {
    DrawSample();
    // Undo the newest stroke and make it again; Clear and bring it all back.
    engine.SetSettings([] {
        TDrawSettings s;
        s.Keep.AsDrawn = true;
        return s;
    }());
    ASSERT_TRUE(engine.Undo());
    ASSERT_TRUE(engine.Redo());
    ExpectSample(engine.Document());
    ASSERT_TRUE(engine.Clear());
    ASSERT_TRUE(engine.Undo());
    ExpectSample(engine.Document());
}

TEST_F(StrokeTimes, AnOpenedDrawingGoesOnFromItsLastMoment) {
    DrawSample();
    const TDrawingDocument doc = engine.Document();
    // A day later, on another engine with another clock.
    TDrawingEngine later{std::make_shared<TCanvas>()};
    std::uint64_t laterClock = 99'000'000'000ull;
    later.SetClock([&] { return laterClock; });
    later.OpenDocument(doc);
    ExpectSample(later.Document());
    laterClock += 86'400'000;
    later.BeginStroke(10, 10);
    laterClock += 40;
    later.AddPoint(11, 10);
    later.EndStroke();
    const TDrawingDocument more = later.Document();
    ASSERT_TRUE(HasDrawingTimes(more));
    // The last kept moment was the second stroke's last point: 101324 + 70256.
    EXPECT_EQ(StrokeStartMs(more, 2), 171'580u);
    EXPECT_EQ(PointMs(more, 2, 1), 40u);
}

TEST_F(StrokeTimes, ADrawingWithoutTimesAnswersTheEvenPace) {
    TDrawingDocument doc;
    doc.Width = 200;
    doc.Height = 150;
    doc.Strokes.push_back({clBlack, 1, {{0, 0}, {1, 0}, {2, 0}}});
    doc.Strokes.push_back({clBlack, 1, {{0, 0}, {0, 1}}});
    doc.Fills.push_back({{5, 5}, clRed, 1, {}, false});
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened);
        if (opened) engine.OpenDocument(doc);
        const TDrawingDocument d = opened ? engine.Document() : doc;
        EXPECT_FALSE(HasDrawingTimes(d));
        EXPECT_EQ(StrokeStartMs(d, 0), 0u);
        EXPECT_EQ(StrokeStartMs(d, 1), 3u);
        EXPECT_EQ(PointMs(d, 0, 2), 2u);
        EXPECT_EQ(PointMs(d, 1, 1), 1u);
        EXPECT_EQ(FillMs(d, 0), 3u);
    }
    // Drawn on further, the whole replays at the even pace, the new stroke after the old ones.
    Stroke(500, {40});
    const TDrawingDocument more = engine.Document();
    EXPECT_FALSE(HasDrawingTimes(more));
    EXPECT_EQ(StrokeStartMs(more, 2), 5u);
    EXPECT_EQ(PointMs(more, 2, 1), 1u);
    TDrawingDocument fromSnapshot;
    ASSERT_TRUE(engine.Snapshot().TakeDocument(fromSnapshot));
    EXPECT_EQ(StrokeStartMs(fromSnapshot, 2), 5u);
}

} // namespace
} // namespace skrivel

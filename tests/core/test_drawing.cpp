// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Exceptions.h"
#include "base/Numerics.h"
#include "drawing/TBandedRedraw.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TDrawingSnapshot.h"
#include "drawing/TStrokeStore.h"
#include "testkit/core/Names.h"
#include "testkit/core/Pixels.h"
#include "testkit/core/TMemoryLimit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace skrivel {
namespace {

// Drives a drawing engine through presses, moves and commands, then checks three views of the
// result: the lines its canvas reports to an observer, the pixels of the image, and the stored
// stroke offsets. Most engine tests share a fixture that pushes settings, derives the mirror fan
// and only then presses, because the fan does not follow from a settings change alone. Live
// drawing is the yardstick for redraws, and a second engine that draws just the expected strokes
// is the yardstick for undo. Other tests work on the chunked point store by itself, on memory
// given back to the system, on cancelled redraws and on snapshots read from another thread.
struct DrawnLine {
    QPoint from, to;
    int width;
    TColor color;
};

// An engine on a 201 x 201 canvas (centre 100, 100) recording every line it draws.
class Engine : public ::testing::Test {
protected:
    // The observer goes in after the first resize, so `lines` starts empty for the test body. From
    // then on it collects live lines and redrawn lines alike; a test that wants the redraw alone
    // must clear the vector first or redraw before drawing anything.
    Engine() {
        engine.InitStrokes();
        engine.CanvasResized(201, 201);
        canvas->SetLineObserver([this](const TLine& line, const TPen& pen) {
            lines.push_back({line.From, line.To, pen.Width, pen.Color});
        });
    }

    // The window hands the engine its settings whenever a control changes.
    void Push() { engine.SetSettings(settings); }

    // A press, moves through the points, release; offsets are from the centre.
    void Stroke(const std::vector<QPoint>& offsets) {
        // Settings have to reach the engine before the fan is derived from them, and the fan has
        // to exist before the first segment asks for mirror images. A single offset makes a click:
        // press and release with no move between.
        Push();
        engine.DeriveMirrorFan();
        engine.BeginStroke(100 + offsets[0].x(), 100 + offsets[0].y());
        for (std::size_t i = 1; i < offsets.size(); ++i)
            engine.AddPoint(100 + offsets[i].x(), 100 + offsets[i].y());
        engine.EndStroke();
    }

    // The deep copy is needed because the canvas goes on drawing into its own image; a baseline
    // taken here stays as it was while later commands change the canvas.
    QImage Picture() { return canvas->Image().copy(); }

    TDrawSettings settings;
    // Declared before the engine because members are initialised in order of declaration and the
    // engine is built from this pointer.
    std::shared_ptr<TCanvas> canvas = std::make_shared<TCanvas>(201, 201);
    TDrawingEngine engine{canvas};
    std::vector<DrawnLine> lines;
};

// Canvas position at an angle, counter-clockwise from the right, and a radius around the centre
// 100, 100. The sine is subtracted because y grows down: 90 degrees at radius 50 is (100, 50).
// Both coordinates are rounded to the nearest pixel, so exact comparison with drawn lines is
// possible.
QPoint Polar(double degrees, double radius) {
    const long double a = degrees * Pi / 180;
    return QPoint(100 + int(std::nearbyint(std::cos(a) * radius)),
                  100 - int(std::nearbyint(std::sin(a) * radius)));
}

// Compares each axis on its own, so the tolerance is a square, not a distance. The default of one
// pixel absorbs rounding of a turned point; a tolerance of 0 asks for equality.
bool Near(QPoint a, QPoint b, int tolerance = 1) {
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// ---- strokes ----

TEST_F(Engine, ClickWithoutMovementRecordsAnUndrawnStroke) {
    // The press alone stores one point, which makes LastIndex 0. A line needs two points, so
    // neither the live drawing nor the redraw may leave ink, yet the click still counts as a
    // stroke.
    Stroke({{10, 10}});
    EXPECT_EQ(engine.StrokeCount(), 1);
    EXPECT_EQ(engine.Stroke(0).LastIndex(), 0);
    EXPECT_EQ(engine.Stroke(0).Points.size(), 1u);
    EXPECT_TRUE(lines.empty());
    engine.RedrawAll();
    EXPECT_EQ(CountInk(Picture()), 0);
}

TEST_F(Engine, EverySegmentIsDrawnLiveAndAgainByRedraw) {
    Stroke({{10, 0}, {40, 0}});
    ASSERT_EQ(lines.size(), 1u) << "a two-point stroke shows at once";
    EXPECT_EQ(lines[0].from, QPoint(110, 100));
    EXPECT_EQ(lines[0].to, QPoint(140, 100));
    Stroke({{0, 10}, {0, 20}, {5, 30}, {-5, 50}});
    const QImage live = Picture();
    engine.RedrawAll();
    EXPECT_EQ(Picture(), live) << "a redraw shows exactly what was drawn live";
}

TEST_F(Engine, ARedrawOfMoreThanOneBatchKeepsWhatTheFirstBatchDrew) {
    // Recording tens of thousands of lines would serve nothing here, as only pixels are compared.
    canvas->SetLineObserver(nullptr);
    // A line near the top, then a stroke whose segments alone fill more than one batch of the
    // banded redraw, all of them at one spot well below the line.
    Stroke({{-90, -90}, {90, -90}});
    const int segments = int(TBandedRedraw::kBatchLines) + 4096;
    engine.BeginStroke(100, 150);
    // The x position flips between 101 and 100, so each move is a real segment one pixel long, and
    // all of them stay around row 150, far from the line on row 10.
    for (int i = 1; i <= segments; ++i)
        engine.AddPoint(100 + i % 2, 150);
    engine.EndStroke();
    const QImage live = Picture();
    engine.RedrawAll();
    // Column 100 of row 10 lies on the first stroke, which goes into the first batch. If a later
    // batch painted the background again, this pixel would be white.
    EXPECT_EQ(PixelAt(Picture(), 100, 10), clBlue) << "the first batch's line survives";
    EXPECT_EQ(DifferingPixels(Picture(), live), 0);
}

// When a redraw followed from elsewhere is asked to stop: never, before it starts, or once its
// first batch is drawn.
struct TStopCase {
    const char* Name;
    int StopAfterBatches; // -1: never
};

void PrintTo(const TStopCase& c, std::ostream* os) {
    *os << c.Name;
}

class RedrawStop : public ::testing::TestWithParam<TStopCase> {};

// The stroke of many segments comes first and the line across the top last, so the pixel at (100,
// 10) tells whether the last batch was drawn. The live picture shows that line from the start,
// which lets the same pixel tell an untouched canvas from one wiped and partly redrawn.
TEST_P(RedrawStop, StopsBetweenBatchesWhenAskedAndSaysHowFarItGot) {
    auto canvas = std::make_shared<TCanvas>();
    TDrawingEngine engine(canvas);
    engine.CanvasResized(201, 201);
    // More than two batches at one spot, then a line across the top that only the last draws.
    const int segments = int(TBandedRedraw::kBatchLines) * 2 + 4096;
    engine.BeginStroke(100, 150);
    for (int i = 1; i <= segments; ++i)
        engine.AddPoint(100 + i % 2, 150);
    engine.EndStroke();
    engine.BeginStroke(10, 10);
    engine.AddPoint(190, 10);
    engine.EndStroke();
    const QImage live = canvas->Image().copy();

    TRedrawProgress progress;
    const int stopAfter = GetParam().StopAfterBatches;
    if (stopAfter == 0) progress.Cancel = true;
    // The lines of a batch are shown on the calling thread before the batch is drawn.
    int batches = 0;
    if (stopAfter > 0)
        canvas->SetLineObserver([&](const TLine&, const TPen&) {
            // With the value 1 the first line shown sets the flag, and since a batch is shown
            // before it is drawn, that batch still completes and the stop comes before the next.
            // The check on Cancel keeps the second line, where the count is 2, from setting the
            // flag back to false.
            if (!progress.Cancel) progress.Cancel = ++batches == stopAfter;
        });
    engine.FollowRedraws(&progress);
    if (stopAfter < 0) {
        engine.RedrawAll();
        EXPECT_EQ(progress.Done, progress.Total);
        EXPECT_EQ(DifferingPixels(canvas->Image(), live), 0);
    } else {
        // Cancellation leaves RedrawAll as an exception, so a caller that follows redraws has to
        // expect ERedrawCancelled from it.
        EXPECT_THROW(engine.RedrawAll(), ERedrawCancelled);
        if (stopAfter == 0) {
            EXPECT_EQ(DifferingPixels(canvas->Image(), live), 0) << "untouched";
        }
        // Done counts lines, not batches: nothing when stopped before the start, and one full
        // batch when the request came during the first.
        EXPECT_EQ(progress.Done, stopAfter == 0 ? 0 : TBandedRedraw::kBatchLines);
        // Stopped before the start, the canvas still shows the live blue line. Stopped after one
        // batch, the background has been repainted and the batch holding the top line has not run,
        // so the pixel is white.
        EXPECT_EQ(PixelAt(canvas->Image(), 100, 10), stopAfter == 0 ? clBlue : clWhite)
            << "the last batch is not drawn";
    }
    // The total is the segments of the long stroke plus the one line on top. It is set even when
    // the redraw is stopped before its first batch.
    EXPECT_EQ(progress.Total, segments + 1);
}

const TStopCase kStopCases[] = {{"Never", -1}, {"BeforeTheFirstBatch", 0}, {"AfterOneBatch", 1}};

INSTANTIATE_TEST_SUITE_P(Requests, RedrawStop, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Kept as drawn, a rebuild goes run by run with the fills between: it stops when asked too,
// before a fill as well as between a run's batches.
TEST(RedrawStop, KeptAsDrawnStopsBeforeAFillAndBetweenRuns) {
    // The two orders put a different step at the head of the rebuild: the fill in the first pass,
    // a run of stroke lines in the second. Cancel is set beforehand, so whichever step comes first
    // has to notice it.
    for (const bool fillFirst : {true, false}) {
        auto canvas = std::make_shared<TCanvas>();
        TDrawingEngine engine(canvas);
        engine.CanvasResized(201, 201);
        TDrawSettings settings;
        settings.Keep.AsDrawn = true;
        engine.SetSettings(settings);
        if (fillFirst) engine.FillAt(5, 5);
        engine.BeginStroke(10, 10);
        engine.AddPoint(190, 10);
        engine.EndStroke();
        if (!fillFirst) engine.FillAt(5, 5);
        const QImage live = canvas->Image().copy();
        TRedrawProgress progress;
        progress.Cancel = true;
        engine.FollowRedraws(&progress);
        EXPECT_THROW(engine.RedrawAll(), ERedrawCancelled) << fillFirst;
        // The progress object still asks for a stop, so the engine must let go of it before the
        // next redraw, which would otherwise throw again. It also goes out of scope with this pass
        // of the loop.
        engine.FollowRedraws(nullptr);
        // A cancelled rebuild may leave the canvas unfinished but must not lose strokes or fills.
        // Kept as drawn, a full rebuild replays the fill too, so it has to match the live picture
        // exactly.
        engine.RedrawAll();
        EXPECT_EQ(DifferingPixels(canvas->Image(), live), 0) << "the drawing is all still there";
    }
}

// As the window opens a slow drawing: an engine of its own builds it on another thread, on the
// shared pool, while this one redraws another drawing there and then asks the build to stop.
TEST(RedrawStopFromAnotherThread, TheBuildStopsAndTheOtherDrawingIsUnharmed) {
    // The document is built by hand, since drawing it live would already do the slow work. The
    // rotation multiplies the 200,000 points into enough lines that the build is still under way
    // when the stop is asked for.
    TDrawingDocument doc;
    doc.Width = doc.Height = 201;
    doc.CentreX = doc.CentreY = 100;
    doc.Settings.Rotation = {3, 100, true};
    TStrokeRecord& stroke = doc.Strokes.emplace_back();
    stroke.PenWidth = 1;
    // About twenty batches.
    for (int i = 0; i < 200'000; ++i)
        stroke.Points.push_back({double(i % 2), 50});

    // Canvas and document have the same size. Once the worker has started, this canvas and its
    // engine belong to that thread until the join; the main thread touches only the progress
    // object.
    auto canvas = std::make_shared<TCanvas>(201, 201);
    TDrawingEngine built(canvas);
    TRedrawProgress progress;
    built.FollowRedraws(&progress);
    std::atomic<bool> stopped{false};
    std::thread worker([&] {
        // The exception has to be caught on the worker itself, because one that leaves a thread's
        // function ends the process. The flag carries the outcome back to the test.
        try {
            built.OpenDocument(doc);
        } catch (const ERedrawCancelled&) {
            stopped = true;
        }
    });

    auto otherCanvas = std::make_shared<TCanvas>();
    TDrawingEngine other(otherCanvas);
    other.CanvasResized(201, 201);
    other.BeginStroke(10, 10);
    other.AddPoint(190, 190);
    other.EndStroke();
    const QImage drawn = otherCanvas->Image().copy();
    // Redrawing until the build has reported its first lines does two things: both drawings use
    // the pool at the same time, and the stop is sure to land in the middle of the build rather
    // than before it.
    while (progress.Done == 0)
        other.RedrawAll();
    progress.Cancel = true;
    // The join comes before the checks and before the locals go, since the worker refers to the
    // document, the engine, the progress and the flag on this stack.
    worker.join();
    EXPECT_TRUE(stopped);
    EXPECT_LT(progress.Done, progress.Total);
    EXPECT_EQ(DifferingPixels(otherCanvas->Image(), drawn), 0);
}

// Over 65,536 bands of 64 rows: every row still belongs to its own band.
TEST(EngineTallCanvas, ARedrawReachesTheLastRow) {
    // 4,300,000 rows make 67,188 bands of 64, more than 16 bits can number. Row 4,194,304 begins
    // band 65,536, which would wrap to band 0 if the band number were cut to 16 bits, and the rows
    // from there on would be missing from the redraw.
    constexpr int kHeight = 4'300'000; // over 2^22 rows; one pixel wide, so about 17 MB
    auto canvas = std::make_shared<TCanvas>();
    TDrawingEngine engine(canvas);
    engine.CanvasResized(1, kHeight);
    engine.BeginStroke(0, 0);
    engine.AddPoint(0, kHeight - 1);
    engine.EndStroke();
    // This has to hold first: if the live line did not cover the column, the count after the
    // redraw would say nothing about the bands.
    ASSERT_EQ(CountColor(canvas->Image(), clBlue), kHeight) << "the live line covers the column";
    engine.RedrawAll();
    EXPECT_EQ(CountColor(canvas->Image(), clBlue), kHeight);
    EXPECT_EQ(PixelAt(canvas->Image(), 0, kHeight - 1), clBlue);
}

TEST_F(Engine, StrokeTakesPenColourAndWidthAtThePress) {
    settings.Pen.Color = clRed;
    settings.Pen.Width = 7;
    Push();
    engine.BeginStroke(100, 100);
    settings.Pen.Color = clBlue;
    settings.Pen.Width = 1;
    // The second push comes between press and first move. The pen belongs to the stroke from the
    // press on, so the segment must come out red and 7 wide although the current settings say blue
    // and 1.
    Push();
    engine.AddPoint(150, 100);
    engine.EndStroke();
    EXPECT_EQ(engine.Stroke(0).Color, clRed);
    EXPECT_EQ(engine.Stroke(0).PenWidth, 7);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].color, clRed);
    EXPECT_EQ(lines[0].width, 7);
}

TEST_F(Engine, LongStrokesGrowWithoutMovingTheirPointsAndGiveMemoryBackWhenNothingCanReturn) {
    // Twenty-five clicks take indices 0 to 24, so the long stroke below is number 25. The list of
    // strokes has to grow as well, not only the points of one stroke.
    for (int i = 0; i < 25; ++i)
        Stroke({{i, 0}});
    EXPECT_EQ(engine.StrokeCount(), 25);

    constexpr int kPoints = 100'000;
    engine.BeginStroke(100, 100);
    // The address is taken right after the press, when the stroke holds one point. Comparing it
    // after 100,000 points shows that growth adds storage beside the old instead of copying into a
    // larger block.
    const TOffset* first = &engine.Stroke(25).Points[0];
    for (int i = 1; i < kPoints; ++i)
        engine.AddPoint(100 + i % 7, 100 + i % 5);
    engine.EndStroke();
    EXPECT_EQ(&engine.Stroke(25).Points[0], first) << "growing never moves stored points";
    EXPECT_EQ(engine.Stroke(25).LastIndex(), kPoints - 1);
    // The indices lie around 4096, where a slip at the edge of a chunk would show, and at both
    // ends of the stroke. Offsets are relative to the centre, so the 100 added at the moves drops
    // out again.
    for (int i : {1, 4095, 4096, 4097, kPoints - 1}) {
        const TOffset& p = engine.Stroke(25).Points[std::size_t(i)];
        EXPECT_EQ(p.X, i % 7);
        EXPECT_EQ(p.Y, i % 5);
    }
    const std::size_t withLong = engine.StoredBytes();
    EXPECT_GE(withLong, kPoints * sizeof(TOffset));

    // Undo moves the stroke to the redo list with its points, so no bytes may be released yet.
    engine.Undo();
    EXPECT_GE(engine.StoredBytes(), withLong) << "Redo can bring the undone stroke back";
    Stroke({{1, 1}});
    // The new click takes slot 25. The bound takes off the raw size of the long stroke's points
    // and adds what the click itself allocates, so it holds only if the undone stroke is really
    // gone.
    EXPECT_LT(engine.StoredBytes(),
              withLong - kPoints * sizeof(TOffset) + engine.Stroke(25).Points.AllocatedBytes())
        << "a new stroke releases what Redo could have brought back";
    engine.Clear();
    EXPECT_GT(engine.StoredBytes(), 0u) << "Undo can bring the cleared strokes back";
    // Unlike Clear, this drops the undo history as well, so nothing is left to hold points and the
    // count falls to exactly 0.
    engine.InitStrokes();
    EXPECT_EQ(engine.StoredBytes(), 0u);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerAllocator = true;
#else
constexpr bool kSanitizerAllocator = false;
#endif

// A point store of any length: every element stays where it was first written, through later
// appends and the trim at the end; chunk by chunk it is the elements in order; a short one
// holds little more than its elements once trimmed.
TEST(PointStore, GrowsWithoutMovingAndHoldsLittleMoreThanItsPoints) {
    for (const std::size_t n :
         {1u, 15u, 16u, 17u, 33u, 50u, 200u, 4095u, 4096u, 4097u, 8176u, 8177u, 20000u}) {
        SCOPED_TRACE(n);
        // Each element's address is noted as it is written. All are checked again after growth,
        // and after the trim where the allocator allows it, because engine code may hold on to
        // points while a stroke grows.
        TChunkedArray<TOffset> store;
        std::vector<const TOffset*> where;
        for (std::size_t i = 0; i < n; ++i) {
            store.push_back({double(i), -double(i)});
            where.push_back(&store[i]);
        }
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(&store[i], where[i]) << "moved while growing";
        store.Trim();
        // The sanitizers' allocators move every block they reallocate, shrinking too; the trim
        // takes the new place then, and only the values can be held to.
        const bool trimMoves = kSanitizerAllocator;
        // Runs on across chunk borders, so the walk proves that the chunks joined together give
        // every element once and in order.
        std::size_t seen = 0;
        for (std::size_t c = 0; c < store.ChunkCount(); ++c)
            for (const TOffset& o : store.Chunk(c)) {
                if (!trimMoves) {
                    ASSERT_EQ(&o, where[seen]) << "moved";
                }
                ASSERT_EQ(o.X, double(seen));
                ++seen;
            }
        EXPECT_EQ(seen, n);
        for (std::size_t i = 0; i < n && !trimMoves; ++i)
            ASSERT_EQ(&store[i], where[i]);
        // After the trim the overhead may be no more than sixteen pointers however long the store
        // is: 20,000 points of two doubles take 320,000 bytes, and 128 more are allowed with
        // pointers of 8 bytes.
        EXPECT_LE(store.AllocatedBytes(), n * sizeof(TOffset) + 16 * sizeof(void*));
        // It may still grow after the trim.
        store.push_back({-1, 1});
        // Trimming gives up spare room but must not close the store. The new values land at n and
        // n + 1, and the old last element at n - 1 keeps its value.
        store.push_back({-2, 2});
        EXPECT_EQ(store.size(), n + 2);
        EXPECT_EQ(store[n + 1].X, -2);
        EXPECT_EQ(store[n - 1].X, double(n - 1));
    }
}

// Appending runs of values, after pushes and after a trim, gives the same store as pushing them
// one by one: across the small chunks, a chunk's end and the room a trim gave back.
TEST(PointStore, AppendingARunIsPushingEachValue) {
    for (const std::size_t pushed : {0u, 1u, 20u, 4096u}) {
        for (const std::size_t run : {1u, 15u, 5000u, 9000u}) {
            SCOPED_TRACE(testing::Message() << pushed << " pushed, a run of " << run);
            TChunkedArray<TOffset> appended, each;
            for (std::size_t i = 0; i < pushed; ++i) {
                appended.push_back({double(i), 0});
                each.push_back({double(i), 0});
            }
            // Only the store under test is trimmed; the other stays the plain model built by
            // single pushes. The run therefore starts where the last chunk has no spare room left.
            appended.Trim();
            std::vector<TOffset> values;
            for (std::size_t i = 0; i < run; ++i)
                values.push_back({double(pushed + i), -double(i)});
            appended.Append(values);
            // The second append starts wherever the first one ended, often in the middle of a
            // chunk. With 4096 pushed and a run of 5000 the sizes go 4096, 9096, 14,096.
            appended.Append(values);
            for (int twice = 0; twice < 2; ++twice)
                for (const TOffset& v : values)
                    each.push_back(v);
            ASSERT_EQ(appended.size(), each.size());
            for (std::size_t i = 0; i < each.size(); ++i) {
                ASSERT_EQ(appended[i].X, each[i].X) << i;
                ASSERT_EQ(appended[i].Y, each[i].Y) << i;
            }
        }
    }
}

// Runs appended in place, after pushes or a trim and one after another as the pieces of a
// stroke read back come: the same values as pushing each; every chunk they fill whole, and the
// last they reach, is their own memory, uncopied; the array grows on without writing past a
// run; and it keeps what holds the runs for as long as it is alive.
TEST(PointStore, AppendingInPlaceTakesTheValuesWhereTheyLie) {
    // How many values are pushed first, whether the store is trimmed then, and the lengths of the
    // runs appended in place one after another. The cases mix runs shorter than a chunk, runs over
    // several chunks and starts in a partly filled store.
    struct TCase {
        std::size_t pushed;
        bool trimmed;
        std::vector<std::size_t> runs;
    };
    const TCase cases[] = {
        {0, false, {1}},         {0, false, {16, 16, 32}},
        {0, false, {9000}},      {0, false, {4096 + 8192 + 5, 3, 20000}},
        {20, true, {100}},       {5, false, {7000, 7000}},
        {4096, true, {4096, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pushed << " pushed, " << c.runs.size() << " runs");
        TChunkedArray<TOffset> store, each;
        for (std::size_t i = 0; i < c.pushed; ++i) {
            store.push_back({double(i), 0});
            each.push_back({double(i), 0});
        }
        if (c.trimmed) store.Trim();
        // Weak pointers watch the buffers without keeping them alive. Each buffer's own shared
        // pointer ends with its pass of the loop, so afterwards only the store can be holding it.
        std::vector<std::weak_ptr<std::vector<TOffset>>> held;
        std::vector<std::pair<const TOffset*, const TOffset*>> within;
        // Eight values follow each run in the same buffer but outside the span handed over. They
        // are the tripwire for a store that takes the room behind a run for its own.
        constexpr std::size_t kGuard = 8;
        for (const std::size_t run : c.runs) {
            // The run, then values after it that are not the array's.
            auto values = std::make_shared<std::vector<TOffset>>();
            // The model has not grown yet in this loop, so the X values continue its count without
            // a gap. Y falls by one per value and runs on into the guard values, which makes their
            // expected contents easy to work out later.
            for (std::size_t i = 0; i < run + kGuard; ++i)
                values->push_back({double(each.size() + i), -double(i)});
            for (std::size_t i = 0; i < run; ++i)
                each.push_back((*values)[i]);
            // The span gives the elements and the shared pointer is what keeps them alive. The
            // length passed is the run without the guard values.
            store.AppendInPlace(std::span<TOffset>(values->data(), run), values);
            held.push_back(values);
            within.emplace_back(values->data(), values->data() + run);
        }
        ASSERT_EQ(store.size(), each.size());
        for (std::size_t i = 0; i < each.size(); ++i)
            ASSERT_EQ(std::pair(store[i].X, store[i].Y), std::pair(each[i].X, each[i].Y)) << i;
        // Of the chunks that hold the runs' values, at most one a run is copied: where the run
        // begins in a chunk that was there before it.
        std::size_t copied = 0, start = 0;
        // Marks the runs whose memory the store really uses. A run that fitted into a chunk
        // already there is copied and stays unmarked, and its buffer may be freed early.
        std::vector<bool> used(within.size());
        for (std::size_t k = 0; k < store.ChunkCount(); ++k) {
            const std::span<const TOffset> chunk = store.Chunk(k);
            bool inRun = false;
            for (std::size_t r = 0; r < within.size(); ++r)
                if (chunk.data() >= within[r].first &&
                    chunk.data() + chunk.size() <= within[r].second)
                    inRun = used[r] = true;
            start += chunk.size();
            // `start` has already moved to the end of this chunk. An end past the pushed values
            // means the chunk holds at least one value of a run; if it lies in no run's buffer,
            // that value was copied.
            if (start > c.pushed && !inRun) ++copied;
        }
        EXPECT_LE(copied, c.runs.size()) << "chunks copied";
        store.Trim();
        // Growth after the trim is where writing past a run would happen: the last chunk is
        // borrowed memory that ends at the run, and the next push must go to storage of the
        // array's own.
        for (int i = 0; i < 5000; ++i) {
            store.push_back({-1.0 - i, 1});
            each.push_back({-1.0 - i, 1});
        }
        ASSERT_EQ(store.size(), each.size());
        for (std::size_t i = 0; i < each.size(); ++i)
            ASSERT_EQ(store[i].X, each[i].X) << i;
        for (std::size_t r = 0; r < held.size(); ++r) {
            // A run copied whole (into the room a chunk had) need not be held.
            if (!used[r]) continue;
            const auto values = held[r].lock();
            // The lock shows the store alone has kept the buffer alive up to here. It also makes
            // reading the guard values below valid.
            ASSERT_TRUE(values) << "what holds a run goes with the array only";
            for (std::size_t g = 0; g < kGuard; ++g)
                ASSERT_EQ((*values)[c.runs[r] + g].Y, -double(c.runs[r] + g)) << "written past";
        }
        // Clearing drops the last owners, so every buffer must be gone at once, whether its run
        // was used in place or copied.
        store.clear();
        for (const auto& h : held)
            EXPECT_TRUE(h.expired());
    }
}

// Bytes the process has resident now.
std::size_t ResidentBytes() {
    // The second number in statm is the count of resident pages, which the page size turns into
    // bytes. A failed read gives 0; the test below would then stop at its check that drawing
    // raised the figure.
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long size = 0, resident = 0;
    const int read = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    return read == 2 ? std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE)) : 0;
}

// What the drawing frees goes back to the system, not only to the allocator: a new drawing
// after many strokes, redrawn between them so that other memory lies among their points, and
// an undone long stroke under a few short ones once a new stroke has let it go.
TEST(EngineMemory, FreedStrokesGiveTheirMemoryBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers keep freed memory for themselves";
#endif
    auto canvas = std::make_shared<TCanvas>(201, 201);
    TDrawingEngine engine(canvas);
    // The press counts as the first of the points, hence the loop from 1. A redraw after strokes
    // 0, 16, 32 and so on puts other allocations between the points, so freed blocks do not simply
    // sit at the end of the heap.
    const auto draw = [&](int strokes, int points) {
        for (int s = 0; s < strokes; ++s) {
            engine.BeginStroke(100, 100);
            for (int i = 1; i < points; ++i)
                engine.AddPoint(100 + i % 3, 100 + i % 2);
            engine.EndStroke();
            if (s % 16 == 0) engine.RedrawAll();
        }
    };
    const std::size_t before = ResidentBytes();
    draw(100, 10'000); // 1 M points, 16 MB
    const std::size_t drawn = ResidentBytes();
    // Makes the next check meaningful: a million points of 16 bytes must first show up as resident
    // memory, with some slack below 16 MB.
    ASSERT_GE(drawn, before + 15'000'000);
    engine.InitStrokes();
    // Up to 4 MB may stay with the process for canvas work and the allocator's own needs. Memory
    // freed merely to the allocator would leave most of the 16 MB resident.
    EXPECT_LE(ResidentBytes(), before + 4'000'000) << "after a new drawing, from " << drawn;

    draw(20, 1000);
    draw(1, 1'000'000); // one long stroke on top
    draw(1, 2);
    engine.Undo();
    // Measured once the short stroke on top is undone, while the long one is still shown. The
    // second Undo moves the long stroke to the redo list, and only the new stroke after it lets
    // the points go.
    const std::size_t withLong = ResidentBytes();
    engine.Undo();
    draw(1, 2); // the undone strokes can no longer come back
    // At least 12 of the long stroke's 16 MB must leave the process, though the twenty strokes
    // below it stay in use.
    EXPECT_LE(ResidentBytes() + 12'000'000, withLong) << "after undoing the long stroke";
}

TEST_F(Engine, PointsFarOutsideAreRecordedAndDrawnClipped) {
    Stroke({{0, 0}, {50'000, -50'000}});
    const TStrokePoint p = WholePoint(engine.Stroke(0).Points[1]);
    EXPECT_EQ(p.X, 50'000);
    EXPECT_EQ(p.Y, -50'000);
    // 50,000 times the square root of 2 is 70,710.68, rounded to 70,711. The angle is a positive
    // 45 degrees because a negative y points up. Stored points are not cut to the canvas; clipping
    // happens in the drawing, which still reaches the corner pixel.
    EXPECT_EQ(p.Radius, 70711);
    EXPECT_NEAR(p.Angle, double(Pi / 4), 1e-12);
    EXPECT_EQ(PixelAt(Picture(), 200, 0), clBlue);
}

TEST_F(Engine, MovesAndReleasesWithoutAStrokeChangeNothing) {
    engine.EndStroke();
    engine.AddPoint(10, 10);
    engine.EndStroke();
    EXPECT_EQ(engine.StrokeCount(), 0);
    EXPECT_TRUE(lines.empty());
}

TEST_F(Engine, UndoOrClearDuringADragEndsIt) {
    Stroke({{0, 0}, {10, 0}});
    for (const bool clear : {false, true}) {
        engine.BeginStroke(100, 120);
        engine.AddPoint(110, 120);
        clear ? engine.Clear() : engine.Undo();
        // Ending the drag is what makes the late moves harmless: the pointer may still be down
        // when the command arrives, and its moves and release must find no stroke to extend.
        EXPECT_FALSE(engine.Drawing());
        const std::int32_t count = engine.StrokeCount();
        const QImage before = Picture();
        engine.AddPoint(150, 150);
        engine.EndStroke();
        EXPECT_EQ(engine.StrokeCount(), count);
        EXPECT_EQ(Picture(), before) << "moves after the command add nothing";
    }
    EXPECT_EQ(engine.StrokeCount(), 0);
}

// ---- fills ----

TEST_F(Engine, FillRecordsNothingAndADragGoesOnThroughIt) {
    engine.BeginStroke(100, 50);
    engine.AddPoint(120, 50);
    engine.FillAt(5, 190);
    // Every one of the 40,401 pixels is either line or fill, so the flood from the lower left
    // corner went right round the open stroke.
    EXPECT_EQ(CountColor(Picture(), clRed), 201 * 201 - CountColor(Picture(), clBlue));
    EXPECT_TRUE(engine.Drawing());
    // The fill must not have ended or split the stroke: this move becomes its third point, index
    // 2.
    engine.AddPoint(140, 50);
    engine.EndStroke();
    EXPECT_EQ(engine.StrokeCount(), 1);
    EXPECT_EQ(engine.Stroke(0).LastIndex(), 2);
}

TEST_F(Engine, RedrawUndoAndClearDropFills) {
    Stroke({{-50, -50}, {-40, -50}});
    Stroke({{0, 0}, {0, 30}});
    Stroke({{50, 50}, {60, 70}});
    // Draws the first two strokes on a fresh engine in canvas positions, which are the offsets
    // plus 100. It runs at once, before the pen turns red below, so its settings are those the
    // strokes were drawn with.
    const auto twoStrokes = [&] {
        auto other = std::make_shared<TCanvas>(201, 201);
        TDrawingEngine reference(other);
        reference.SetSettings(settings);
        reference.CanvasResized(201, 201);
        reference.BeginStroke(50, 50);
        reference.AddPoint(60, 50);
        reference.EndStroke();
        reference.BeginStroke(100, 100);
        reference.AddPoint(100, 130);
        reference.EndStroke();
        return other->Image().copy();
    }();

    engine.FillAt(1, 1);
    engine.RedrawAll();
    EXPECT_EQ(CountColor(Picture(), clRed), 0) << "Refresh drops the fill";

    // The redraw above dropped the fill, so a new one is needed to show that Undo repaints from
    // the strokes and does not merely erase the last one.
    engine.FillAt(1, 1);
    engine.Undo();
    EXPECT_EQ(engine.StrokeCount(), 2);
    EXPECT_EQ(Picture(), twoStrokes) << "Undo shows the first two strokes";
    settings.Pen.Color = clRed;
    Push();
    Stroke({{0, 0}, {10, 10}});
    EXPECT_EQ(engine.StrokeCount(), 3);
    EXPECT_EQ(engine.Stroke(2).Color, clRed) << "the new stroke takes the freed slot";

    const QImage threeStrokes = Picture();
    engine.Clear();
    engine.FillAt(1, 1);
    engine.Undo();
    EXPECT_EQ(engine.StrokeCount(), 3);
    EXPECT_EQ(Picture(), threeStrokes) << "Undo of the Clear shows its strokes, not the fill";

    engine.InitStrokes();
    engine.FillAt(1, 1);
    // The return value says whether there was a step to undo. The canvas is repainted all the
    // same, which is why the fill made just before is gone.
    EXPECT_FALSE(engine.Undo());
    EXPECT_EQ(engine.StrokeCount(), 0);
    EXPECT_EQ(CountInk(Picture()), 0) << "Undo of nothing still repaints";
}

// ---- undo and redo ----

// A list of commands: a lower-case letter draws that stroke (each its own place and colour),
// C clears, u undoes, r redoes. `after` names the strokes on show, oldest first.
struct HistoryCase {
    const char* name;
    const char* commands;
    const char* after;
    // Whether a step is left to redo after the last command. Any new stroke and any Clear that
    // removes something leaves this false.
    bool canRedo;
};

// A Clear is one step in the same history as the strokes. For abCuurr: the first u brings back a
// and b, the second takes b away, the first r draws b again and the second repeats the Clear, so
// nothing is shown and nothing is left to redo. In aCCu the second C finds no strokes and adds no
// step, so one u is enough to bring a back.
const HistoryCase kHistoryCases[] = {
    {"UndoAfterClearBringsEveryStrokeBack", "abCu", "ab", true},
    {"UndoGoesOnPastTheClear", "abCuu", "a", true},
    {"RedoMakesTheStepsAgainInOrder", "abCuur", "ab", true},
    {"RedoMakesTheClearAgain", "abCuurr", "", false},
    {"RedoOfStrokes", "abuurr", "ab", false},
    {"ANewStrokeEmptiesTheRedoList", "abuc", "ac", false},
    {"RedoAfterANewStrokeDoesNothing", "abucr", "ac", false},
    {"ClearEmptiesTheRedoList", "abuCr", "", false},
    {"UndoOfAClearAfterUndo", "abuCu", "a", true},
    {"ClearsOneAfterTheOther", "abCcCuuu", "ab", true},
    {"RedoThroughTwoClears", "abCcCuuurr", "c", true},
    {"ClearOfNothingIsNoStep", "aCCu", "a", true},
    {"UndoAndRedoOfNothing", "urCu", "", false},
    {"AClickIsAStroke", ".u", "", true},
};

void PrintTo(const HistoryCase& c, std::ostream* os) {
    *os << c.commands;
}

class History : public Engine, public ::testing::WithParamInterface<HistoryCase> {
protected:
    // Stroke `id`: a short line of its own colour at its own height; '.' is a click.
    void Draw(TDrawingEngine& target, char id) {
        if (id == '.') {
            target.BeginStroke(100, 100);
            target.EndStroke();
            return;
        }
        // Letter a draws at row 20, b at 28, c at 36, each in its own colour. The rows let the
        // stored offsets be turned back into letters, and the colours make a wrong stroke show in
        // the picture comparison.
        const int row = 20 + 8 * (id - 'a');
        settings.Pen.Color = TColor(0x100000 * (id - 'a' + 1) + 0x20);
        target.SetSettings(settings);
        target.BeginStroke(30, row);
        target.AddPoint(170, row);
        target.AddPoint(150, row + 5);
        target.EndStroke();
    }
    std::string OnShow() const {
        std::string ids;
        // Reverses the row formula. The stored Y is the row less the centre's 100, so adding 80
        // and dividing by 8 gives the letter's place: row 28 is stored as -72, which gives 8 / 8 =
        // 1, the letter b. A stroke with one point is a click.
        for (std::int32_t i = 0; i < engine.StrokeCount(); ++i)
            ids += engine.Stroke(i).LastIndex() == 0
                       ? '.'
                       : char('a' + int(engine.Stroke(i).Points[0].Y + 80) / 8);
        return ids;
    }
};

TEST_P(History, ShowsTheStrokesTheCommandsLeave) {
    for (const char* c = GetParam().commands; *c; ++c) {
        if (*c == 'C')
            engine.Clear();
        else if (*c == 'u')
            engine.Undo();
        else if (*c == 'r')
            engine.Redo();
        else
            Draw(engine, *c);
    }
    EXPECT_EQ(OnShow(), GetParam().after);
    EXPECT_EQ(engine.CanRedo(), GetParam().canRedo);

    // The reference never sees an undo, a redo or a Clear; it draws the surviving strokes in
    // order. Equal images show that the history leaves no trace on the canvas, not just the right
    // list.
    auto other = std::make_shared<TCanvas>(201, 201);
    TDrawingEngine reference(other);
    reference.CanvasResized(201, 201);
    for (const char* id = GetParam().after; *id; ++id)
        Draw(reference, *id);
    EXPECT_EQ(Picture(), other->Image()) << "the canvas shows just those strokes";
}

INSTANTIATE_TEST_SUITE_P(Commands, History, ::testing::ValuesIn(kHistoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Engine, WhatUndoAndRedoBringBackIsScaledWithTheCanvas) {
    Stroke({{-50, -50}, {40, 20}});
    engine.Clear();
    Stroke({{10, 60}, {-30, -70}});
    // At the resize one stroke is held by the undone part of the history and the other by the
    // Clear, so neither is shown. Both have to be scaled there, or they would come back at the old
    // size.
    engine.Undo();
    engine.CanvasResized(403, 301);
    EXPECT_EQ(engine.Centre(), QPoint(201, 150));
    const auto expect = [&](std::size_t point, double x, double y) {
        ASSERT_EQ(engine.StrokeCount(), 1);
        const TOffset& p = engine.Stroke(0).Points[point];
        // The factor is the new canvas size over the old, 403 / 201 across and 301 / 201 down, not
        // the ratio of the centres, which are rounded to whole pixels.
        EXPECT_DOUBLE_EQ(p.X, x);
        EXPECT_DOUBLE_EQ(p.Y, y);
    };
    engine.Undo();
    expect(1, 40.0 * 403 / 201, 20.0 * 301 / 201);
    engine.Redo();
    // The first Redo repeats the Clear and the second brings back the second stroke, so point 0 is
    // now that stroke's start.
    engine.Redo();
    expect(0, 10.0 * 403 / 201, 60.0 * 301 / 201);
}

TEST_F(Engine, RevisionCountsTheChangesAFileWouldHold) {
    std::uint64_t last = engine.Revision();
    // Compares with the revision at the last call and then remembers the new one, so each check
    // covers just the commands since the check before. A check left out would shift its change
    // onto the next.
    const auto changed = [&] {
        const bool moved = engine.Revision() != last;
        last = engine.Revision();
        return moved;
    };
    Stroke({{0, 0}, {10, 10}});
    EXPECT_TRUE(changed()) << "a stroke";
    engine.RedrawAll();
    EXPECT_FALSE(changed()) << "a redraw";
    // A fill counts although it adds no stroke, while a redraw and a resize do not count.
    engine.FillAt(1, 1);
    EXPECT_TRUE(changed()) << "a fill";
    engine.Undo();
    EXPECT_TRUE(changed()) << "Undo";
    engine.Undo();
    EXPECT_FALSE(changed()) << "Undo of nothing";
    engine.Redo();
    EXPECT_TRUE(changed()) << "Redo";
    engine.Redo();
    EXPECT_FALSE(changed()) << "Redo of nothing";
    engine.Clear();
    EXPECT_TRUE(changed()) << "Clear";
    engine.Clear();
    EXPECT_FALSE(changed()) << "Clear of nothing";
    engine.CanvasResized(300, 300);
    EXPECT_FALSE(changed()) << "a resize";
}

// ---- rotated copies ----

TEST_F(Engine, DefaultRosetteHasTenArms) {
    settings.Rotation.Active = true;
    Push();
    Stroke({{50, 0}, {80, 0}});
    ASSERT_EQ(lines.size(), 10u);
    // The segment itself comes first and the nine copies follow in order, each 36 degrees further
    // counter-clockwise. A tolerance of 0 asks for the exact rounded pixel, so errors may not add
    // up from copy to copy.
    for (int k = 0; k < 10; ++k) {
        EXPECT_TRUE(Near(lines[k].from, Polar(36.0 * k, 50), 0)) << "arm " << k;
        EXPECT_TRUE(Near(lines[k].to, Polar(36.0 * k, 80), 0)) << "arm " << k;
    }
}

struct RotationCase {
    int degrees, times, width;
    // The segment plus one line for each copy: 4 times gives 5 lines, even at 0 degrees where they
    // all lie on one another. Copies that coincide are not left out.
    std::size_t lines;
    bool onTheSegment; // every copy lies on the segment itself
};

void PrintTo(const RotationCase& c, std::ostream* os) {
    *os << c.degrees << " degrees, " << c.times << " times, width " << c.width;
}

class Rotation : public Engine, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(Rotation, CopiesFollowTheSettings) {
    const RotationCase& c = GetParam();
    settings.Rotation.Active = true;
    settings.Rotation.Degrees = c.degrees;
    settings.Rotation.Times = c.times;
    settings.Pen.Width = c.width;
    Push();
    Stroke({{30, -20}, {70, 10}});
    ASSERT_EQ(lines.size(), c.lines);
    for (const DrawnLine& line : lines) {
        EXPECT_EQ(line.width, c.width);
        EXPECT_EQ(line.color, clBlue);
        if (c.onTheSegment) {
            EXPECT_TRUE(Near(line.from, lines[0].from));
            EXPECT_TRUE(Near(line.to, lines[0].to));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Rotation,
    ::testing::Values(RotationCase{0, 4, 3, 5, true}, RotationCase{36, 0, 3, 1, true},
                      RotationCase{360, 1, 3, 2, true}, RotationCase{36, 9, 10, 10, false},
                      RotationCase{1, 100, 1, 101, false}),
    [](const auto& info) {
        const RotationCase& c = info.param;
        // GoogleTest allows only letters, digits and underscores in these names, and each name in
        // a suite must be different.
        return "Deg" + Signed(c.degrees) + "Times" + Signed(c.times) + "Width" + Signed(c.width);
    });

TEST_F(Engine, InactiveRotationDrawsTheSegmentOnly) {
    settings.Rotation.Times = 100;
    Push();
    Stroke({{10, 10}, {20, 20}});
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(Engine, RotationChangedDuringADragAppliesFromTheNextSegment) {
    settings.Rotation.Active = true;
    settings.Rotation.Times = 1;
    settings.Rotation.Degrees = 90;
    Push();
    engine.BeginStroke(150, 100);
    engine.AddPoint(160, 100);
    settings.Rotation.Degrees = 180;
    Push();
    engine.AddPoint(170, 100);
    engine.EndStroke();
    // Two segments with one copy each, in drawing order: segment, copy, segment, copy. The copy of
    // the first starts at 90 degrees and radius 50; that of the second at 180 degrees and radius
    // 60, under the settings pushed between the moves.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].from, Polar(90, 50));
    EXPECT_EQ(lines[3].from, Polar(180, 60));
}

// ---- mirror images ----

struct FanCase {
    int first, spacing;
    // The mirrors that fit into one turn: a spacing of 7 gives 51, as 51 x 7 = 357, and a spacing
    // of 0 gives none.
    std::int32_t mirrors;
    // Two chains of half the mirror count, halved in whole numbers: 51 mirrors give 25 + 25 = 50
    // images, 3 give 2, and a single mirror gives none.
    std::size_t images;
};

void PrintTo(const FanCase& c, std::ostream* os) {
    *os << "first " << c.first << ", spacing " << c.spacing;
}

class MirrorImages : public Engine, public ::testing::WithParamInterface<FanCase> {};

TEST_P(MirrorImages, TwoChainsOfHalfTheMirrorCountEach) {
    const FanCase& c = GetParam();
    settings.Kaleidoscope.Active = true;
    settings.Kaleidoscope.FirstMirror = c.first;
    settings.Kaleidoscope.MirrorAngle = c.spacing;
    Push();
    Stroke({{40, -10}, {60, -30}});
    EXPECT_EQ(engine.MirrorFan().MirrorCount, c.mirrors);
    EXPECT_EQ(lines.size(), 1 + c.images);
    for (const DrawnLine& line : lines)
        EXPECT_EQ(line.width, 3);
}

INSTANTIATE_TEST_SUITE_P(Fans, MirrorImages,
                         ::testing::Values(FanCase{15, 0, 0, 0}, FanCase{200, 0, 0, 0},
                                           FanCase{0, 180, 2, 2}, FanCase{10, 120, 3, 2},
                                           FanCase{0, 7, 51, 50}, FanCase{15, 30, 12, 12},
                                           FanCase{0, 1, 360, 360}, FanCase{0, 360, 1, 0}),
                         [](const auto& info) {
                             return "First" + Signed(info.param.first) + "Spacing" +
                                    Signed(info.param.spacing);
                         });

TEST_F(Engine, DefaultFanIsTwelveMirrorsFromFifteenDegrees) {
    engine.DeriveMirrorFan();
    EXPECT_EQ(engine.MirrorFan().MirrorCount, 12);
    EXPECT_DOUBLE_EQ(engine.MirrorFan().FirstMirrorAngle, double(15 * Pi / 180));
    EXPECT_DOUBLE_EQ(engine.MirrorFan().MirrorStep, double(30 * Pi / 180));
}

struct SectorCase {
    int first, spacing;
    QPoint offset;
    // Indices of the two mirrors around the point. With the first at 300 and a spacing of 30,
    // mirrors 0, 1 and 2 stand at 300, 330 and 360, so 329 degrees gives 0 and 1, and 331 gives 1
    // and 2. An angle smaller than the first mirror's gives 0 and 1 too, as for 10 and 200 degrees
    // here. Past the last mirror the pair wraps round, as in 3 and 0.
    std::int32_t lower, upper;
};

void PrintTo(const SectorCase& c, std::ostream* os) {
    *os << "first " << c.first << ", spacing " << c.spacing << ", at " << c.offset.x() << ","
        << c.offset.y();
}

class MirrorSector : public Engine, public ::testing::WithParamInterface<SectorCase> {};

TEST_P(MirrorSector, FindsTheMirrorsAroundThePoint) {
    const SectorCase& c = GetParam();
    settings.Kaleidoscope.FirstMirror = c.first;
    settings.Kaleidoscope.MirrorAngle = c.spacing;
    Push();
    engine.DeriveMirrorFan();
    TStrokePoint p;
    p.X = c.offset.x();
    p.Y = c.offset.y();
    // The point is set by its X and Y only, so its angle has to be worked out before the sector
    // can be looked up.
    ComputePolar(p);
    const TReferenceGeometry geometry({engine.Centre(), {}, engine.MirrorFan(), true});
    EXPECT_EQ(geometry.FindMirrorSector(p), (TMirrorSector{c.lower, c.upper}));
}

// Offsets at 10, 200, 329, 331 and 359 degrees (y grows down).
INSTANTIATE_TEST_SUITE_P(
    Fans, MirrorSector,
    ::testing::Values(SectorCase{300, 30, {985, -174}, 0, 1},
                      SectorCase{300, 30, {-940, 342}, 0, 1}, SectorCase{300, 30, {857, 515}, 0, 1},
                      SectorCase{300, 30, {875, 485}, 1, 2}, SectorCase{300, 30, {1000, 17}, 1, 2},
                      // Straight above lies on mirror 1 and counts as below it.
                      SectorCase{0, 90, {0, -10}, 0, 1}, SectorCase{0, 90, {-10, -1}, 1, 2},
                      SectorCase{0, 90, {10, 1}, 3, 0}, SectorCase{15, 30, {10, 0}, 0, 1}),
    [](const auto& info) {
        const SectorCase& c = info.param;
        return "First" + Signed(c.first) + "Spacing" + Signed(c.spacing) + "At" +
               Signed(c.offset.x()) + "_" + Signed(c.offset.y());
    });

TEST_F(Engine, ReflectionMirrorsAKnownSegment) {
    settings.Kaleidoscope.FirstMirror = 45;
    settings.Kaleidoscope.MirrorAngle = 90;
    Push();
    engine.DeriveMirrorFan();
    ASSERT_EQ(engine.MirrorFan().MirrorCount, 4);
    TStrokePoint a, b;
    a.X = 10;
    b.X = 20;
    b.Y = -5;
    ComputePolar(a);
    ComputePolar(b);
    const TReferenceGeometry geometry({engine.Centre(), {}, engine.MirrorFan(), true});
    // Mirror 0 stands at 45 degrees, which with y growing down swaps the coordinates and changes
    // both signs: (20, -5) becomes (5, -20).
    TSegmentImage image = geometry.ReflectSegment(0, a, b); // the 45 degree line
    EXPECT_EQ(QPoint(image.A.X, image.A.Y), QPoint(0, -10));
    EXPECT_EQ(QPoint(image.B.X, image.B.Y), QPoint(5, -20));

    // The image's angle and radius are brought up to date before it is reflected in turn. Two
    // mirrors 90 degrees apart together make a half turn, so (10, 0) has to end at (-10, 0) and
    // (20, -5) at (-20, 5).
    ComputePolar(image.A);
    ComputePolar(image.B);
    image = geometry.ReflectSegment(1, image.A, image.B); // the 135 degree line
    EXPECT_EQ(QPoint(image.A.X, image.A.Y), QPoint(-10, 0));
    EXPECT_EQ(QPoint(image.B.X, image.B.Y), QPoint(-20, 5));
}

TEST_F(Engine, ImagesOfTheDefaultFanLieAtTheReflectedAngles) {
    settings.Kaleidoscope.Active = true;
    Push();
    Stroke({{43, -25}, {69, -40}}); // at 30 degrees, between the mirrors at 15 and 45
    ASSERT_EQ(lines.size(), 13u);
    // One chain turns clockwise through 15, 345, ..., 225, the other counter-clockwise through
    // 45, 75, ..., 195; they meet at 210 on the far side.
    std::vector<int> angles;
    // Starts at 1 to leave out the segment itself, whose angle of 30 degrees is not among those
    // expected.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const QPoint d = lines[i].to - QPoint(100, 100);
        // The y difference is negated because rows grow down. Adding 360 before the remainder
        // brings negative angles into 0 to 359, so -30 becomes 330.
        int deg = int(std::lround(std::atan2(-d.y(), d.x()) * 180 / Pi));
        angles.push_back((deg + 360) % 360);
    }
    std::sort(angles.begin(), angles.end());
    EXPECT_EQ(angles, (std::vector<int>{0, 60, 90, 120, 150, 180, 210, 210, 240, 270, 300, 330}));
}

TEST_F(Engine, RotatedCopiesGetNoMirrorImages) {
    settings.Rotation.Active = true;
    settings.Kaleidoscope.Active = true;
    Push();
    Stroke({{40, -10}, {60, -30}});
    // 22 lines: the segment, nine copies and twelve images. The images are made from the segment
    // alone, so the two counts add up instead of multiplying.
    EXPECT_EQ(lines.size(), 1u + 9u + 12u);
}

// ---- guides ----

TEST_F(Engine, GuidesAreACrossWithoutMirrors) {
    settings.Guides.ShowMirrors = true;
    Push();
    engine.RedrawAll(); // before any press: no mirrors yet
    const QImage cross = Picture();
    // A full row and a full column of 201 pixels share the centre pixel, which counts once.
    EXPECT_EQ(CountColor(cross, clBlack), 201 + 201 - 1);
    EXPECT_EQ(PixelAt(cross, 0, 100), clBlack);
    EXPECT_EQ(PixelAt(cross, 100, 200), clBlack);

    // A spacing of 0 derives a fan without mirrors, so the guides fall back to the same cross as
    // when no fan was derived at all.
    settings.Kaleidoscope.MirrorAngle = 0;
    Push();
    engine.DeriveMirrorFan();
    engine.RedrawAll();
    EXPECT_EQ(Picture(), cross);
}

TEST_F(Engine, DefaultGuidesAreTwelveGreyRays) {
    settings.Guides.ShowMirrors = true;
    Push();
    engine.DeriveMirrorFan();
    engine.RedrawAll();
    ASSERT_EQ(lines.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(lines[i].from, QPoint(100, 100));
        EXPECT_EQ(lines[i].width, 4);
        EXPECT_EQ(lines[i].color, clGray);
        const QPoint d = lines[i].to - lines[i].from;
        // atan2 gives angles from -180 to 180. Rays 0 to 5 stand at 15 to 165 degrees and need no
        // change; from ray 6 on, at 195 degrees, a turn is added to make the values comparable.
        EXPECT_NEAR(std::atan2(-d.y(), d.x()) * 180 / double(Pi) + (i >= 6 ? 360 : 0), 15 + 30 * i,
                    0.5);
        // Each ray reaches the canvas border.
        EXPECT_TRUE(std::abs(d.x()) >= 100 || std::abs(d.y()) >= 100) << i;
    }
    EXPECT_GT(CountColor(Picture(), clGray), 12 * 100 * 3);
}

TEST_F(Engine, RayStraightUpAndStraightDown) {
    settings.Guides.ShowMirrors = true;
    settings.Kaleidoscope.FirstMirror = 90;
    settings.Kaleidoscope.MirrorAngle = 180;
    Push();
    engine.DeriveMirrorFan();
    engine.RedrawAll();
    ASSERT_EQ(lines.size(), 2u);
    // Rays at 90 and 270 degrees have no finite slope, so their ends have to come out on the top
    // and bottom edges without dividing by a horizontal part of zero.
    EXPECT_EQ(lines[0].to, QPoint(100, 0));
    EXPECT_EQ(lines[1].to, QPoint(100, 200));
}

// Fans whose angles come back to one turn: either just above it, reduced to a tiny angle, or
// at or just below it, drawn as an angle of 0. Both reach the right edge along the x axis.
class FullTurnFan : public Engine, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(FullTurnFan, RayAtOneTurnRunsToTheRightEdge) {
    settings.Guides.ShowMirrors = true;
    settings.Kaleidoscope.FirstMirror = GetParam().first;
    settings.Kaleidoscope.MirrorAngle = GetParam().second;
    Push();
    Stroke({{-30, 30}, {-60, 40}});
    // Drops the lines drawn live, so that the indices below count the redraw from its first guide.
    lines.clear();
    engine.RedrawAll();
    const std::size_t rays = std::size_t(engine.MirrorFan().MirrorCount);
    ASSERT_EQ(lines.size(), rays + 1) << "the stroke is drawn after the guides";
    int onAxis = 0;
    for (std::size_t i = 0; i < rays; ++i) {
        // Rays close below one turn end far to the right, but within pixel range.
        EXPECT_LE(std::abs(lines[i].to.x()), 1 << 20);
        EXPECT_LE(std::abs(lines[i].to.y()), 1 << 20);
        // Adds 1 for each ray that ends on the right edge at the height of the centre. At least
        // one mirror of each fan falls on a full turn, such as 330 + 30 or 120 + 120 + 120.
        onAxis += lines[i].to == QPoint(200, 100);
    }
    EXPECT_GE(onAxis, 1);
    EXPECT_EQ(lines.back().color, clBlue);
}

INSTANTIATE_TEST_SUITE_P(Fans, FullTurnFan,
                         ::testing::Values(std::pair{330, 30}, std::pair{120, 120},
                                           std::pair{30, 30}, std::pair{360, 30}, std::pair{360, 1},
                                           std::pair{90, 90}, std::pair{180, 180},
                                           std::pair{270, 90}, std::pair{345, 15}),
                         [](const auto& info) {
                             return "First" + Signed(info.param.first) + "Spacing" +
                                    Signed(info.param.second);
                         });

TEST_F(Engine, ClearLeavesOnlyTheGuides) {
    settings.Guides.ShowMirrors = true;
    Push();
    Stroke({{0, 0}, {50, 50}});
    engine.FillAt(3, 150);
    engine.Clear();
    EXPECT_EQ(engine.StrokeCount(), 0);
    EXPECT_EQ(CountColor(Picture(), clBlue) + CountColor(Picture(), clRed), 0);
    EXPECT_GT(CountColor(Picture(), clGray), 0);
    // The fan belongs to the settings side, not to the drawing; without it the repaint after the
    // Clear would show the cross instead of rays.
    EXPECT_EQ(engine.MirrorFan().MirrorCount, 12) << "Clear keeps the mirror settings";
}

// ---- resizing ----

TEST_F(Engine, ResizeScalesEveryChunkOfALongStroke) {
    // Points are stored in chunks; the last chunk is only partly full.
    const int points = int(3 * TChunkedArray<TOffset>::kChunkSize) + 5;
    // Small whole offsets, from -5 to 5 across and -3 to 3 down, with periods of 11 and 7, so a
    // chunk that is skipped, scaled twice or out of place shows up as a wrong value.
    const auto at = [](int i) { return QPoint(100 + i % 11 - 5, 100 + i % 7 - 3); };
    engine.BeginStroke(at(0).x(), at(0).y());
    for (int i = 1; i < points; ++i)
        engine.AddPoint(at(i).x(), at(i).y());
    engine.EndStroke();
    // The new size is exactly 2 and 3 times the old, so the scaled offsets are whole numbers and
    // can be compared without a tolerance. The last, partly filled chunk must be scaled as far as
    // its points go.
    engine.CanvasResized(402, 603);
    for (int i = 0; i < points; ++i) {
        const TOffset& p = engine.Stroke(0).Points[std::size_t(i)];
        ASSERT_EQ(p.X, 2.0 * (i % 11 - 5)) << "point " << i;
        ASSERT_EQ(p.Y, 3.0 * (i % 7 - 3)) << "point " << i;
    }
}

TEST_F(Engine, FirstResizeMovesEveryPointAsWholePixelsScaledWould) {
    Stroke({{-80, -60}, {-20, 10}, {30, 45}, {90, -90}});
    engine.CanvasResized(643, 402);
    EXPECT_EQ(engine.Centre(), QPoint(321, 201));
    const double sx = double(643.0L / 201), sy = double(402.0L / 201);
    const QPoint before[] = {{-80, -60}, {-20, 10}, {30, 45}, {90, -90}};
    for (std::size_t j = 0; j < 4; ++j) {
        const TStrokePoint p = WholePoint(engine.Stroke(0).Points[j]);
        // The expected value is the whole-pixel offset times the factor, rounded to nearest: 90 x
        // 643 / 201 = 287.91 gives 288. The factor is rounded to double first and multiplied in
        // the wider type.
        EXPECT_EQ(p.X, std::lrint(before[j].x() * LongDouble(sx))) << "the last point too: " << j;
        EXPECT_EQ(p.Y, std::lrint(before[j].y() * LongDouble(sy))) << j;
    }
}

} // namespace
} // namespace skrivel

// Resize sequences print as their sizes.
void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << "x" << s.height();
}

namespace skrivel {
namespace {

// Offsets are kept at full precision, so resizing and coming back gives the drawing back.
class ResizeRoundTrip : public Engine, public ::testing::WithParamInterface<std::vector<QSize>> {};

TEST_P(ResizeRoundTrip, EndingAtTheStartingSizeGivesTheStartingPicture) {
    settings.Rotation.Active = true;
    Push();
    // Sixty steps of 6 degrees, with the last point on the first, and rotated copies on top. The
    // dense picture makes a change of one pixel anywhere visible.
    std::vector<QPoint> circle;
    for (int i = 0; i <= 60; ++i)
        circle.emplace_back(int(std::lrint(70 * std::cos(i * Pi / 30))),
                            int(std::lrint(70 * std::sin(i * Pi / 30))));
    Stroke(circle);
    engine.RedrawAll();
    const QImage start = Picture();
    std::vector<TOffset> offsets;
    for (std::size_t j = 0; j < engine.Stroke(0).Points.size(); ++j)
        offsets.push_back(engine.Stroke(0).Points[j]);

    // Passing through a 1 x 1 canvas shrinks an offset of 70 to about 0.35. Kept as whole pixels
    // it would become 0 and the drawing would be lost, so the scaling must not round what it
    // stores.
    for (const QSize& size : GetParam())
        engine.CanvasResized(size.width(), size.height());
    engine.CanvasResized(201, 201);

    for (std::size_t j = 0; j < offsets.size(); ++j) {
        // The offsets may drift by less than half a pixel through repeated scaling, which still
        // rounds to the same pixel; the picture below must match without any difference.
        EXPECT_NEAR(engine.Stroke(0).Points[j].X, offsets[j].X, 0.5) << j;
        EXPECT_NEAR(engine.Stroke(0).Points[j].Y, offsets[j].Y, 0.5) << j;
    }
    EXPECT_EQ(DifferingPixels(Picture(), start), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ResizeRoundTrip,
    ::testing::Values(std::vector<QSize>{{643, 402}}, std::vector<QSize>{{330, 260}},
                      std::vector<QSize>{{20, 20}}, std::vector<QSize>{{1, 1}},
                      std::vector<QSize>{{1, 1}, {8000, 3}, {7, 900}},
                      std::vector<QSize>{{1920, 1080}, {330, 260}, {1280, 1024}, {2, 5000}}),
    [](const auto& info) {
        // Appended piece by piece: "literal" + a temporary string draws a false -Wrestrict
        // warning from GCC 12 once inlined.
        std::string name = "Via";
        for (const QSize& s : info.param)
            name.append("_")
                .append(std::to_string(s.width()))
                .append("x")
                .append(std::to_string(s.height()));
        return name;
    });

TEST_F(Engine, WidthOnlyResizeScalesXOnly) {
    Stroke({{-40, -40}, {40, 40}});
    engine.CanvasResized(402, 201);
    const TStrokePoint p = WholePoint(engine.Stroke(0).Points[0]);
    EXPECT_EQ(p.X, -80);
    EXPECT_EQ(p.Y, -40);
    EXPECT_NEAR(p.Angle, std::atan2(40.0, -80.0), 1e-12) << "the polar form follows";
    // The resize redraws the stroke around the new centre, (201, 100). The start offset (-80, -40)
    // puts the line's first end at (121, 60).
    EXPECT_EQ(lines.back().from, QPoint(201 - 80, 100 - 40));
}

TEST_F(Engine, ResizeWithoutStrokesRepaintsWithGuides) {
    settings.Guides.ShowMirrors = true;
    Push();
    // The fill colours one quarter of the canvas before the resize, which must repaint from the
    // strokes and guides alone. There are no strokes, and no fan has been derived, so the cross of
    // 300 + 100 - 1 pixels is all that is left.
    engine.FillAt(5, 5);
    engine.CanvasResized(300, 100);
    EXPECT_EQ(canvas->Width(), 300);
    EXPECT_EQ(canvas->Height(), 100);
    EXPECT_EQ(CountColor(Picture(), clRed), 0);
    EXPECT_EQ(CountColor(Picture(), clBlack), 300 + 100 - 1);
    EXPECT_EQ(PixelAt(Picture(), 150, 0), clBlack);
}

TEST_F(Engine, ACanvasThatCannotBeHadLeavesEverythingAsItWas) {
    settings.Rotation.Active = true;
    Push();
    Stroke({{-50, -20}, {0, 30}, {60, -10}});
    const QImage before = Picture();
    {
        // 16,000 x 16,000 pixels of 4 bytes need about 1 GB, four times the limit. The block keeps
        // the limit to this one attempt, so the resize at the end of the test can get its memory.
        TMemoryLimit limit(256 << 20);
        if (!limit.Active()) GTEST_SKIP() << "no memory limit in this build";
        try {
            engine.CanvasResized(16000, 16000);
            ADD_FAILURE() << "a 1 GB canvas was had under a 256 MB limit";
        } catch (const EOutOfMemory& e) {
            EXPECT_EQ(e.Message(), "Not enough memory for a 16000 x 16000 canvas");
        }
    }
    // The order inside a resize is what is tested here: the new canvas has to be obtained before
    // the centre moves or any stroke is scaled, so a failure leaves nothing half done.
    EXPECT_EQ(canvas->Width(), 201);
    EXPECT_EQ(engine.Centre(), QPoint(100, 100));
    EXPECT_EQ(WholePoint(engine.Stroke(0).Points[2]).X, 60) << "the strokes are not scaled";
    EXPECT_EQ(Picture(), before);
    engine.CanvasResized(402, 201);
    EXPECT_EQ(WholePoint(engine.Stroke(0).Points[2]).X, 120) << "and the next resize works";
}

TEST(EngineResize, FromAZeroSizeCanvasOffsetsStay) {
    auto canvas = std::make_shared<TCanvas>(0, 0);
    TDrawingEngine engine(canvas);
    engine.BeginStroke(5, 7); // centre still 0, 0
    engine.AddPoint(9, 3);
    engine.EndStroke();
    // A width of 0 gives no factor to scale by, so the offsets are kept as they are.
    engine.CanvasResized(100, 80);
    EXPECT_EQ(engine.Stroke(0).Points[0].X, 5);
    EXPECT_EQ(engine.Stroke(0).Points[0].Y, 7);
    engine.CanvasResized(0, 0);
    // A size of 0 is raised to one pixel, so after any resize there is a canvas to draw on and a
    // size to divide by.
    EXPECT_EQ(canvas->Width(), 1);
    EXPECT_EQ(canvas->Height(), 1);
}

} // namespace
} // namespace skrivel

namespace skrivel {
namespace {

// ---- snapshots for another thread ----

TEST_F(Engine, ASnapshotKeepsItsStrokesThroughUndoRedoClearAndNewStrokes) {
    Stroke({{-50, -50}, {40, 20}, {10, 10}});
    Stroke({{10, 60}, {-30, -70}});
    engine.BeginStroke(100, 100);
    engine.AddPoint(120, 130);
    // The stroke under way is not part of it.
    TDrawingSnapshot snapshot = engine.Snapshot();
    engine.EndStroke();
    // The document is taken after the release and so holds all three strokes. The last was still
    // under way when the snapshot was made and is taken out again, and the picture is emptied
    // because the snapshot carries none.
    TDrawingDocument expected = engine.Document();
    expected.Strokes.pop_back();
    expected.Picture = {};

    // These steps put the second stroke on the redo list, overwrite it there with a new stroke,
    // and go back and forth over a Clear. The engine ends with other strokes than the snapshot,
    // which must still give the two it was made with.
    engine.Undo();
    engine.Undo();
    Stroke({{1, 1}, {2, 2}}); // frees what Redo held, once the snapshot is done
    engine.Clear();
    engine.Undo();
    engine.Undo();
    Stroke({{3, 3}});

    TDrawingDocument document;
    ASSERT_TRUE(snapshot.TakeDocument(document));
    ASSERT_EQ(document.Strokes.size(), expected.Strokes.size());
    for (std::size_t i = 0; i < expected.Strokes.size(); ++i) {
        const TStrokeRecord &got = document.Strokes[i], &want = expected.Strokes[i];
        EXPECT_EQ(got.Color, want.Color);
        EXPECT_EQ(got.PenWidth, want.PenWidth);
        ASSERT_EQ(got.Points.size(), want.Points.size());
        for (std::size_t k = 0; k < want.Points.size(); ++k) {
            EXPECT_EQ(got.Points[k].X, want.Points[k].X);
            EXPECT_EQ(got.Points[k].Y, want.Points[k].Y);
        }
    }
    EXPECT_EQ(document.Width, expected.Width);
    EXPECT_EQ(document.CentreX, expected.CentreX);
    EXPECT_TRUE(document.Picture.isNull());
    Stroke({{4, 4}});
    // Taking the document uses the snapshot up, whatever the engine draws afterwards, so a second
    // call reports failure.
    EXPECT_FALSE(snapshot.TakeDocument(document)) << "spent";
}

TEST_F(Engine, ARescaleOrAnEmptyListCallsASnapshotOff) {
    for (const bool rescale : {true, false}) {
        Stroke({{-50, -50}, {40, 20}});
        TDrawingSnapshot snapshot = engine.Snapshot();
        // Both commands change what a snapshot relies on: a rescale rewrites the stored offsets in
        // place, and a new drawing drops the strokes. The snapshot then reports failure instead of
        // handing over a mixture.
        rescale ? engine.CanvasResized(300, 250) : engine.InitStrokes();
        TDrawingDocument document;
        EXPECT_FALSE(snapshot.TakeDocument(document));
        EXPECT_TRUE(engine.Snapshot().TakeDocument(document)) << "a new one is good";
    }
}

TEST_F(Engine, AnotherThreadReadsASnapshotWhileStrokesAreDrawnAndUndone) {
    for (int i = 0; i < 20; ++i)
        Stroke({{i, 0}, {i + 5, 30}, {i - 5, 60}});
    TDrawingSnapshot snapshot = engine.Snapshot();
    TDrawingDocument document;
    // A plain bool is enough because the reader writes it before it ends and the test reads it
    // only after the join.
    bool complete = false;
    std::thread reader([&] { complete = snapshot.TakeDocument(document); });
    // Each pass undoes the top stroke and draws another, which lets go of the undone points while
    // the reader may be copying them; the Clear and its Undo then leave twenty strokes for the
    // next pass.
    for (int i = 0; i < 20; ++i) {
        engine.Undo();
        Stroke({{-i, 0}, {-i, 40}});
        engine.Clear();
        engine.Undo();
    }
    reader.join();
    ASSERT_TRUE(complete);
    ASSERT_EQ(document.Strokes.size(), 20u);
    // Stroke 7 was drawn with its second point at 7 + 5 across, so 12 shows the original and not
    // one of the replacements.
    EXPECT_EQ(document.Strokes[7].Points[1].X, 12.0);
}

} // namespace
} // namespace skrivel

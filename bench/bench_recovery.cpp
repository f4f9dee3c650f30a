// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What keeping the drawing safe costs: the longest mouse move while a 10 M-point drawing is
// written for recovery in the background (baseline: the longest of as many moves with no write
// under way), taking the snapshot the writer reads, and Clear and Undo of 10 M points now that
// both keep what they take for Undo and Redo (baseline: the program's Clear and Undo before,
// which freed it: emptying the list, or freeing the newest stroke, then the same repaint).
#include "base/Memory.h"
#include "bench/BenchSupport.h"
#include "bench/PairedTiming.h"
#include "bench/Summary.h"
#include "drawing/TDrawingEngine.h"
#include "output/TRecovery.h"
#include "testkit/core/Paths.h"
#include "testkit/core/Presets.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

namespace skrivel {
namespace {

constexpr QSize kCanvas{1920, 1080};
constexpr std::uint32_t kSeed = 20241225;
constexpr std::size_t kStrokes = 100;
constexpr std::size_t kPointsPerStroke = 100'000;

template <typename F> double Time(F&& f) {
    return SecondsOf(std::function<void()>(std::forward<F>(f)));
}

struct TBench {
    std::shared_ptr<TCanvas> canvas = std::make_shared<TCanvas>(kCanvas.width(), kCanvas.height());
    TDrawingEngine engine{canvas};
    TBench() {
        engine.SetSettings(PlainSettings());
        engine.CanvasResized(kCanvas.width(), kCanvas.height());
    }
};

// 10 M points in 100 strokes wandering over the canvas, as a document to open at once.
TDrawingDocument BigDrawing(const TDrawingEngine& engine) {
    TDrawingDocument doc = engine.Document();
    doc.Picture = {};
    const auto path = WanderingPath(kPointsPerStroke, QRect(QPoint(0, 0), kCanvas), kSeed);
    for (std::size_t s = 0; s < kStrokes; ++s) {
        TStrokeRecord& stroke = doc.Strokes.emplace_back();
        stroke.Color = clBlue;
        stroke.PenWidth = 1 + int(s % 3);
        stroke.Points.reserve(kPointsPerStroke);
        for (std::size_t i = 0; i < kPointsPerStroke; ++i) {
            const QPoint& p = path[(i + s * 977) % path.size()];
            stroke.Points.push_back({double(p.x() - doc.CentreX), double(p.y() - doc.CentreY)});
        }
    }
    return doc;
}

void AutosaveCase() {
    std::printf("\nmove_during_autosave: %zu points in %zu strokes on %dx%d\n",
                kStrokes * kPointsPerStroke, kStrokes, kCanvas.width(), kCanvas.height());
    TBench b;
    b.engine.OpenDocument(BigDrawing(b.engine));
    QTemporaryDir state;
    TRecovery recovery(state.filePath(QStringLiteral("skrivel2")));
    const auto path = WanderingPath(200'000, QRect(QPoint(0, 0), kCanvas), kSeed + 1);
    std::size_t next = 0;
    const auto move = [&] {
        const QPoint& p = path[next++ % path.size()];
        return Time([&] {
            b.engine.AddPoint(p.x(), p.y());
            b.canvas->TakeDirty();
        });
    };
    double worstDuring = 0, worstSnapshot = 0, worstIdle = 0;
    int movesDuring = 0, writes = 0;
    for (int rep = 0; rep < 3; ++rep) {
        // A stroke under way while the finished ones are written.
        b.engine.BeginStroke(path[next].x(), path[next].y());
        TDrawingSnapshot snapshot;
        worstSnapshot = std::max(worstSnapshot, Time([&] { snapshot = b.engine.Snapshot(); }));
        recovery.Write(std::move(snapshot));
        int moves = 0;
        while (!recovery.Idle()) {
            worstDuring = std::max(worstDuring, move());
            ++moves;
            // A user's moves come about a millisecond apart at most.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ++writes;
        movesDuring += moves;
        for (int i = 0; i < moves; ++i) {
            worstIdle = std::max(worstIdle, move());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        b.engine.EndStroke();
    }
    const bool written = QFileInfo::exists(recovery.OwnFile());
    std::printf("  %d writes, %d moves during them, file %s\n", writes, movesDuring,
                written ? "written" : "MISSING");
    AddBoundRow("move_during_autosave", worstDuring * 1e3, worstIdle * 1e3, "ms", 1.0);
    AddBoundRow("autosave_snapshot", worstSnapshot * 1e3, 0, "ms", 1.0);
    if (!written) std::printf("  FAIL: the recovery file was not written\n");
    recovery.Remove();
}

void ClearUndoCase() {
    std::printf("\nclear_10M, undo_10M: %zu points in %zu strokes\n", kStrokes * kPointsPerStroke,
                kStrokes);
    TBench ours, before;
    const TDrawingDocument doc = BigDrawing(ours.engine);
    ours.engine.OpenDocument(doc);
    before.engine.OpenDocument(doc);
    constexpr int kPairs = 5;

    // Clear now keeps the strokes for Undo; Clear before emptied the list, freeing them.
    const auto clearNow = [&] {
        const double t = Time([&] { ours.engine.Clear(); });
        ours.engine.Undo();
        return t;
    };
    const auto clearBefore = [&] {
        const double t = Time([&] {
            before.engine.InitStrokes();
            before.engine.ClearImage();
            before.engine.DrawMirrors();
        });
        before.engine.OpenDocument(doc);
        return t;
    };
    const TPairedTimes clear = MeasurePairs(kPairs, clearNow, clearBefore);
    AddRatioRow("clear_10M", clear.MedianOurs() * 1e3, clear.MedianBaseline() * 1e3, "ms", 1.2);

    // Undo now keeps the stroke for Redo; Undo before freed it; both then redraw the rest.
    TSegments freed;
    const auto undoNow = [&] {
        const double t = Time([&] { ours.engine.Undo(); });
        ours.engine.Redo();
        return t;
    };
    const auto undoBefore = [&] {
        freed = TSegments();
        for (std::size_t i = 0; i < kPointsPerStroke; ++i)
            freed.Points.push_back(doc.Strokes.back().Points[i]);
        TSegments last = std::move(freed);
        return Time([&] {
            { const TSegments gone = std::move(last); }
            before.engine.RedrawAll();
        });
    };
    const TPairedTimes undo = MeasurePairs(kPairs, undoNow, undoBefore);
    AddRatioRow("undo_10M", undo.MedianOurs() * 1e3, undo.MedianBaseline() * 1e3, "ms", 1.2);
}

} // namespace
} // namespace skrivel

int main(int argc, char** argv) {
    using namespace skrivel;
    // The program's own allocator settings, as its main makes them.
    SetAllocatorBounds();
    TakeSummaryFlag(argc, argv);
    UseOffscreenUnlessSet();
    QGuiApplication app(argc, argv);
    std::printf("bench_recovery: %u cores\n", std::thread::hardware_concurrency());
    AutosaveCase();
    ClearUndoCase();
    WriteSummaryRows();
    return 0;
}

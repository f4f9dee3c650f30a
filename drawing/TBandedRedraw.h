// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TGeometry.h"
#include "drawing/TSegments.h"
#include "raster/TCanvas.h"
#include "raster/TLine.h"
#include "raster/TLineRasteriser.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <vector>

namespace skrivel {

class TWorkerPool;

// A redraw followed from another thread: how many of its segments are drawn, of how many, and
// a request to stop, which the redraw takes between batches.
struct TRedrawProgress {
    std::atomic<std::int64_t> Done{0};
    std::atomic<std::int64_t> Total{0};
    std::atomic<bool> Cancel{false};
};

// Thrown by a redraw that stopped when asked: the canvas then holds part of the drawing.
class ERedrawCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "redraw cancelled"; }
};

// The canvas rows cut into bands of about 64 rows: enough to keep the rows being drawn in the
// cache, on one thread too, and at least four a thread so that the threads share out uneven
// bands. Band b holds the rows from ceil(H b / B); row y lies in band floor(y B / H).
class TBandLayout {
public:
    TBandLayout(int height, int threads);

    int Count() const { return bands_; }
    // The first row of band b; Top(Count()) is the height.
    int Top(int b) const { return int((std::int64_t(height_) * b + bands_ - 1) / bands_); }
    // The band of row y, with rows beyond the canvas in the band at that edge.
    int BandOf(std::int64_t y) const {
        return bandOfRow_[std::size_t(std::clamp<std::int64_t>(y, 0, height_ - 1))];
    }

private:
    int height_;
    int bands_;
    std::vector<std::int32_t> bandOfRow_; // a look-up: the division is slower than the lines
};

// The full redraw of the strokes: the lines of a batch of segments are worked out in parallel
// and sorted into bands of rows, then the bands are drawn in parallel, each with its lines in
// their order: the same pixels as drawing segment after segment. The bands of one batch are
// drawn while the lines of the next are worked out, so that no thread waits for another.
class TBandedRedraw {
    struct TPiece;

public:
    // What the pieces of a redraw hold, kept for the next redraw so that it neither allocates
    // nor touches fresh pages: a batch's worth of lines at most.
    class TRoom {
    public:
        TRoom();
        ~TRoom();
        TRoom(const TRoom&) = delete;
        TRoom& operator=(const TRoom&) = delete;

    private:
        friend class TBandedRedraw;
        // The batch being worked out, the one worked out and waiting for its bands to be drawn.
        std::vector<TPiece> batch_, ready_, spare_;
    };

    // With no room given, the redraw makes its own and lets it go.
    TBandedRedraw(const TFastGeometry& geometry, std::span<const TSegments> strokes,
                  TWorkerPool& pool, int threads, TRoom* room = nullptr);

    // Draws every segment of every stroke into the rows and shows each line to the canvas's line
    // observer (if any) in drawing order. With more than one band, each band first clears its rows
    // and draws the guides; with one, or without `clear`, the caller does that beforehand.
    void Draw(const TPixelRows& rows, const TGuides& guides, const TCanvas& observed,
              bool clear = true);
    // Reports to `progress` after each batch and stops there, throwing ERedrawCancelled, once
    // it asks; before the first batch too.
    void Follow(TRedrawProgress* progress) { progress_ = progress; }

    // A batch holds pieces of about this many lines in all.
    static constexpr std::int64_t kBatchLines = 1 << 20;

private:
    static TPiece& NewPiece(TRoom& room);
    static void SparePieces(TRoom& room);
    // One batch, its lines shown to the observer between working them out and drawing them.
    void DrawObserved(std::vector<TPiece>& batch, const TPixelRows& rows, const TBandLayout& bands,
                      const TGuides& guides, const TCanvas& observed, bool first);
    // At once, on the pool: the bands of the ready batch drawn, or cleared when `clearing`;
    // the open batch worked out, which then becomes the ready one.
    void DrawReadyAndWorkOut(TRoom& room, const TPixelRows& rows, const TBandLayout& bands,
                             const TGuides& guides, bool clearing);
    template <typename Take> void MakeLines(TPiece& piece, Take&& take) const;
    void WorkOut(TPiece& piece, const TBandLayout& bands) const;
    void Observe(const std::vector<TPiece>& batch, const TGuides& guides, const TCanvas& observed,
                 bool first) const;
    std::vector<std::uint32_t> BusiestFirst(const std::vector<TPiece>& batch,
                                            const TBandLayout& bands) const;
    void DrawBand(const std::vector<TPiece>& batch, const TPixelRows& rows,
                  const TBandLayout& bands, int b, const TGuides* clearWith) const;

    const TFastGeometry& geometry_;
    std::span<const TSegments> strokes_;
    TWorkerPool& pool_;
    int threads_;
    TRoom* room_;
    std::int64_t linesPerSegment_;
    std::vector<TLinePen> pens_;     // one for each run of strokes drawn alike
    std::vector<std::size_t> penOf_; // each stroke's pen
    std::optional<TLinePen> guidePen_;
    TRedrawProgress* progress_ = nullptr;
};

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TBandedRedraw.h"

#include "base/TWorkerPool.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace skrivel {

TBandLayout::TBandLayout(int height, int threads)
    : height_(height), bands_(std::max(1, std::min(height, std::max(4 * threads, height / 64)))),
      bandOfRow_(std::size_t(std::max(height, 0))) {
    for (int y = 0; y < height; ++y)
        bandOfRow_[std::size_t(y)] = std::int32_t(std::int64_t(y) * bands_ / height);
}

// Consecutive segments drawn with one pen, from segment FirstSegment of stroke FirstStroke to
// before segment EndSegment of stroke LastStroke (strokes of one pen in a row are taken
// together, so that short strokes cost little more than their lines): their lines once worked
// out, and for each band of rows a copy of the lines that reach into it, in order. Copies, not
// indices: a band's lines lie scattered over the piece, and reading them there misses the cache
// once a line.
struct TBandedRedraw::TPiece {
    std::size_t Pen = 0;
    std::size_t FirstStroke = 0, LastStroke = 0;
    std::int32_t FirstSegment = 0, EndSegment = 0;
    std::int32_t Segments = 0;
    std::vector<TLine> Lines;
    std::vector<std::uint32_t> BandStart; // band b's lines are BandLines[BandStart[b]...[b + 1])
    std::vector<TLine> BandLines;
};

TBandedRedraw::TBandedRedraw(const TFastGeometry& geometry, std::span<const TSegments> strokes,
                             TWorkerPool& pool, int threads, TRoom* room)
    : geometry_(geometry), strokes_(strokes), pool_(pool), threads_(threads), room_(room),
      linesPerSegment_(LinesPerSegment(geometry.Context())) {
    penOf_.resize(strokes_.size());
    for (std::size_t i = 0; i < strokes_.size(); ++i) {
        const TSegments& stroke = strokes_[i];
        if (pens_.empty() || pens_.back().Width() != stroke.PenWidth ||
            pens_.back().Color() != ColorToRgb(stroke.Color))
            pens_.emplace_back(stroke.PenWidth, ColorToRgb(stroke.Color));
        penOf_[i] = pens_.size() - 1;
    }
}

void TBandedRedraw::Draw(const TPixelRows& rows, const TGuides& guides, const TCanvas& observed,
                         bool clear) {
    if (strokes_.empty()) return;
    const TBandLayout bands(rows.Height, threads_);
    guidePen_.reset();
    if (!guides.Lines.empty()) guidePen_.emplace(guides.Pen.Width, ColorToRgb(guides.Pen.Color));
    // Pieces of a few thousand lines share the work out evenly.
    const std::int32_t segmentsPerPiece =
        std::int32_t(std::max<std::int64_t>(1, 4096 / linesPerSegment_));
    std::optional<TRoom> ownRoom;
    TRoom& room = room_ ? *room_ : ownRoom.emplace();
    std::vector<TPiece>& batch = room.batch_;
    batch.clear();
    std::int64_t done = 0;
    if (progress_) {
        std::int64_t total = 0;
        for (const TSegments& stroke : strokes_)
            total += std::max(0, stroke.LastIndex());
        progress_->Total.store(total, std::memory_order_relaxed);
        progress_->Done.store(0, std::memory_order_relaxed);
    }
    // Between batches: the canvas then holds whole batches only.
    const auto report = [&](std::int64_t segments) {
        if (!progress_) return;
        done += segments;
        progress_->Done.store(done, std::memory_order_relaxed);
        if (progress_->Cancel.load(std::memory_order_acquire)) {
            SparePieces(room);
            throw ERedrawCancelled();
        }
    };
    report(0);
    std::int64_t batchLines = 0, batchSegments = 0;
    // Without clearing, every batch draws over what is there.
    bool first = clear;
    // Segments go into the open piece while its pen stays and it has room.
    std::int32_t openSegments = 0;
    for (std::size_t i = 0; i < strokes_.size(); ++i) {
        const std::int32_t last = strokes_[i].LastIndex();
        for (std::int32_t k = 1; k <= last;) {
            if (batch.empty() || batch.back().Pen != penOf_[i] ||
                openSegments == segmentsPerPiece) {
                TPiece& piece = NewPiece(room);
                piece.Pen = penOf_[i];
                piece.FirstStroke = i;
                piece.FirstSegment = k;
                openSegments = 0;
            }
            const std::int32_t n = std::min(last + 1 - k, segmentsPerPiece - openSegments);
            TPiece& piece = batch.back();
            piece.LastStroke = i;
            piece.EndSegment = k + n;
            piece.Segments += n;
            openSegments += n;
            k += n;
            batchLines += std::int64_t(n) * linesPerSegment_;
            batchSegments += n;
            if (batchLines >= kBatchLines) {
                DrawBatch(batch, rows, bands, guides, observed, first);
                SparePieces(room);
                batchLines = 0;
                first = false;
                report(batchSegments);
                batchSegments = 0;
            }
        }
    }
    // Even without a segment the bands clear and draw the guides.
    if (!batch.empty() || first) DrawBatch(batch, rows, bands, guides, observed, first);
    SparePieces(room);
    if (progress_) progress_->Done.store(done + batchSegments, std::memory_order_relaxed);
}

TBandedRedraw::TRoom::TRoom() = default;
TBandedRedraw::TRoom::~TRoom() = default;

TBandedRedraw::TPiece& TBandedRedraw::NewPiece(TRoom& room) {
    if (room.spare_.empty()) return room.batch_.emplace_back();
    // A spare piece keeps the room its lines had.
    TPiece& piece = room.batch_.emplace_back(std::move(room.spare_.back()));
    room.spare_.pop_back();
    piece.Segments = 0;
    piece.Lines.clear();
    return piece;
}

void TBandedRedraw::SparePieces(TRoom& room) {
    for (TPiece& piece : room.batch_)
        room.spare_.push_back(std::move(piece));
    room.batch_.clear();
}

void TBandedRedraw::DrawBatch(std::vector<TPiece>& batch, const TPixelRows& rows,
                              const TBandLayout& bands, const TGuides& guides,
                              const TCanvas& observed, bool first) {
    const auto workOut = [&](TPiece& piece) {
        WorkOutLines(piece);
        if (bands.Count() > 1) SortIntoBands(piece, bands);
    };
    // Only the first batch clears: the later ones draw over it.
    const TGuides* clearWith = first && bands.Count() > 1 ? &guides : nullptr;
    if (observed.HasLineObserver()) {
        // The observer sees the lines on this thread, between working out and drawing.
        pool_.Run(
            batch.size(), [&](std::size_t i) { workOut(batch[i]); }, threads_);
        Observe(batch, guides, observed, first);
        const std::vector<std::uint32_t> order = BusiestFirst(batch, bands);
        pool_.Run(
            order.size(),
            [&](std::size_t i) { DrawBand(batch, rows, bands, int(order[i]), clearWith); },
            threads_);
        return;
    }
    // One Run for both: waking the workers twice costs more than a thread waiting the few
    // microseconds until the last piece is worked out. The pool hands the pieces out in order,
    // so every band is taken after every piece, and the pieces it waits for are under way.
    // The thread that finishes the last piece puts the bands in order.
    const std::size_t pieces = batch.size();
    std::atomic<std::size_t> worked{0};
    std::atomic<bool> ready{false}, failed{false};
    std::vector<std::uint32_t> order;
    pool_.Run(
        pieces + std::size_t(bands.Count()),
        [&](std::size_t i) {
            if (i < pieces) {
                try {
                    workOut(batch[i]);
                } catch (...) {
                    failed.store(true, std::memory_order_release);
                    throw;
                }
                if (worked.fetch_add(1, std::memory_order_acq_rel) + 1 == pieces) {
                    order = BusiestFirst(batch, bands);
                    ready.store(true, std::memory_order_release);
                }
                return;
            }
            for (int n = 1; pieces > 0 && !ready.load(std::memory_order_acquire); ++n) {
                if (failed.load(std::memory_order_acquire)) return;
                if (n % 64 == 0)
                    std::this_thread::yield();
                else
                    CpuPause();
            }
            const std::size_t b = i - pieces;
            DrawBand(batch, rows, bands, pieces > 0 ? int(order[b]) : int(b), clearWith);
        },
        threads_);
}

void TBandedRedraw::WorkOutLines(TPiece& piece) const {
    piece.Lines.reserve(std::size_t(piece.Segments) * std::size_t(linesPerSegment_));
    for (std::size_t s = piece.FirstStroke; s <= piece.LastStroke; ++s) {
        const TSegments& stroke = strokes_[s];
        const std::int32_t first = s == piece.FirstStroke ? piece.FirstSegment : 1;
        const std::int32_t end = s == piece.LastStroke ? piece.EndSegment : stroke.LastIndex() + 1;
        for (std::int32_t k = first; k < end; ++k)
            geometry_.AppendSegmentLines(stroke.Points[std::size_t(k - 1)],
                                         stroke.Points[std::size_t(k)], piece.Lines);
    }
}

void TBandedRedraw::SortIntoBands(TPiece& piece, const TBandLayout& bands) const {
    // A counting sort of the lines into the bands they reach, keeping their order.
    const TLinePen& pen = pens_[piece.Pen];
    const std::size_t count = std::size_t(bands.Count());
    piece.BandStart.assign(count + 1, 0);
    for (const TLine& line : piece.Lines)
        for (int b = bands.BandOf(pen.Top(line)), e = bands.BandOf(pen.Bottom(line)); b <= e; ++b)
            ++piece.BandStart[std::size_t(b) + 1];
    for (std::size_t b = 0; b < count; ++b)
        piece.BandStart[b + 1] += piece.BandStart[b];
    piece.BandLines.resize(piece.BandStart.back());
    std::vector<std::uint32_t> next(piece.BandStart.begin(), piece.BandStart.end() - 1);
    for (const TLine& line : piece.Lines)
        for (int b = bands.BandOf(pen.Top(line)), e = bands.BandOf(pen.Bottom(line)); b <= e; ++b)
            piece.BandLines[next[std::size_t(b)]++] = line;
}

void TBandedRedraw::Observe(const std::vector<TPiece>& batch, const TGuides& guides,
                            const TCanvas& observed, bool first) const {
    if (!observed.HasLineObserver()) return;
    if (first) observed.ObserveLines(guides.Lines, guides.Pen);
    for (const TPiece& piece : batch) {
        const TSegments& stroke = strokes_[piece.FirstStroke];
        observed.ObserveLines(piece.Lines, {stroke.PenWidth, stroke.Color});
    }
}

std::vector<std::uint32_t> TBandedRedraw::BusiestFirst(const std::vector<TPiece>& batch,
                                                       const TBandLayout& bands) const {
    // So that no thread is left with a long band at the end.
    const std::size_t count = std::size_t(bands.Count());
    std::vector<std::uint32_t> order(count), load(count);
    for (std::size_t b = 0; b < count; ++b) {
        order[b] = std::uint32_t(b);
        if (count > 1)
            for (const TPiece& piece : batch)
                load[b] += piece.BandStart[b + 1] - piece.BandStart[b];
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t x, std::uint32_t y) { return load[x] > load[y]; });
    return order;
}

void TBandedRedraw::DrawBand(const std::vector<TPiece>& batch, const TPixelRows& rows,
                             const TBandLayout& bands, int b, const TGuides* clearWith) const {
    const int top = bands.Top(b), bottom = bands.Top(b + 1);
    if (clearWith) {
        FillRows(rows, top, bottom, ColorToRgb(clWhite));
        if (guidePen_)
            for (const TLine& line : clearWith->Lines)
                if (guidePen_->Bottom(line) >= top && guidePen_->Top(line) < bottom)
                    guidePen_->Draw(rows, top, bottom, line);
    }
    const std::size_t band = std::size_t(b);
    for (const TPiece& piece : batch) {
        const TLinePen& pen = pens_[piece.Pen];
        if (bands.Count() == 1) {
            for (const TLine& line : piece.Lines)
                pen.Draw(rows, top, bottom, line);
            continue;
        }
        for (std::uint32_t i = piece.BandStart[band]; i < piece.BandStart[band + 1]; ++i)
            pen.Draw(rows, top, bottom, piece.BandLines[i]);
    }
}

} // namespace skrivel

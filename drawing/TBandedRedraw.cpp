// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TBandedRedraw.h"

#include "base/TWorkerPool.h"

#include <algorithm>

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
// once a line. Each list is one block of memory, kept for the next redraw: many small ones,
// made on the workers, would keep pages of their heaps from going back to the system.
struct TBandedRedraw::TPiece {
    std::size_t Pen = 0;
    std::size_t FirstStroke = 0, LastStroke = 0;
    std::int32_t FirstSegment = 0, EndSegment = 0;
    std::int32_t Segments = 0;
    std::vector<TLine> Lines;
    std::vector<std::uint32_t> BandStart; // band b's lines are BandLines[BandStart[b]...[b + 1])
    std::vector<TLine> BandLines;
    std::vector<TLine> Scratch; // one segment's lines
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
    SparePieces(room);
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
    const bool observing = observed.HasLineObserver();
    // Without clearing, every batch draws over what is there; with one band the caller clears.
    bool clearing = clear && bands.Count() > 1;
    bool first = clear;
    std::int64_t batchLines = 0, batchSegments = 0, readySegments = 0;
    // The open batch is worked out while the ready one is drawn; then it is the ready one.
    const auto step = [&] {
        if (observing) {
            DrawObserved(room.batch_, rows, bands, guides, observed, first);
            SparePieces(room);
            first = false;
            report(batchSegments);
        } else {
            const bool drew = !room.ready_.empty();
            DrawReadyAndWorkOut(room, rows, bands, guides, clearing);
            clearing = false;
            if (drew) report(readySegments);
            readySegments = batchSegments;
        }
        batchLines = 0;
        batchSegments = 0;
    };
    // Segments go into the open piece while its pen stays and it has room.
    std::int32_t openSegments = 0;
    for (std::size_t i = 0; i < strokes_.size(); ++i) {
        const std::int32_t last = strokes_[i].LastIndex();
        for (std::int32_t k = 1; k <= last;) {
            std::vector<TPiece>& batch = room.batch_;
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
            if (batchLines >= kBatchLines) step();
        }
    }
    // Even without a segment the bands clear and draw the guides.
    if (!room.batch_.empty() || (observing ? first : clearing)) step();
    // The last batch worked out is still to be drawn.
    if (!room.ready_.empty()) {
        DrawReadyAndWorkOut(room, rows, bands, guides, false);
        done += readySegments;
    }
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
    return piece;
}

void TBandedRedraw::SparePieces(TRoom& room) {
    for (std::vector<TPiece>* pieces : {&room.batch_, &room.ready_}) {
        for (TPiece& piece : *pieces)
            room.spare_.push_back(std::move(piece));
        pieces->clear();
    }
}

void TBandedRedraw::DrawObserved(std::vector<TPiece>& batch, const TPixelRows& rows,
                                 const TBandLayout& bands, const TGuides& guides,
                                 const TCanvas& observed, bool first) {
    // The observer sees the lines on this thread, between working out and drawing.
    pool_.Run(
        batch.size(), [&](std::size_t i) { WorkOut(batch[i], bands); }, threads_);
    Observe(batch, guides, observed, first);
    // Only the first batch clears: the later ones draw over it.
    const TGuides* clearWith = first && bands.Count() > 1 ? &guides : nullptr;
    const std::vector<std::uint32_t> order = BusiestFirst(batch, bands);
    pool_.Run(
        order.size(),
        [&](std::size_t i) { DrawBand(batch, rows, bands, int(order[i]), clearWith); }, threads_);
}

void TBandedRedraw::DrawReadyAndWorkOut(TRoom& room, const TPixelRows& rows,
                                        const TBandLayout& bands, const TGuides& guides,
                                        bool clearing) {
    // Nothing in one Run waits for another piece of it: the bands (busiest first, so that no
    // thread is left with a long one at the end) draw lines worked out before, or only clear,
    // and the small pieces of the next batch fill in behind them.
    const std::vector<TPiece>& ready = room.ready_;
    std::vector<TPiece>& batch = room.batch_;
    std::vector<std::uint32_t> order;
    if (!ready.empty() || clearing) order = BusiestFirst(ready, bands);
    const std::size_t drawing = order.size();
    pool_.Run(
        drawing + batch.size(),
        [&](std::size_t i) {
            if (i < drawing)
                DrawBand(ready, rows, bands, int(order[i]), clearing ? &guides : nullptr);
            else
                WorkOut(batch[i - drawing], bands);
        },
        threads_);
    for (TPiece& piece : room.ready_)
        room.spare_.push_back(std::move(piece));
    room.ready_.clear();
    std::swap(room.ready_, room.batch_);
}

template <typename Take> void TBandedRedraw::MakeLines(TPiece& piece, Take&& take) const {
    // A pattern appends its images to even a lone segment's line.
    const bool plain = linesPerSegment_ == 1 && !geometry_.Context().Pattern.Active;
    std::vector<TLine>& scratch = piece.Scratch;
    for (std::size_t s = piece.FirstStroke; s <= piece.LastStroke; ++s) {
        const TSegments& stroke = strokes_[s];
        const std::int32_t first = s == piece.FirstStroke ? piece.FirstSegment : 1;
        const std::int32_t end = s == piece.LastStroke ? piece.EndSegment : stroke.LastIndex() + 1;
        if (plain) {
            // The segment alone: each point made a pixel once, for the segments on both sides.
            QPoint from = geometry_.PixelOf(stroke.Points[std::size_t(first - 1)]);
            for (std::int32_t k = first; k < end; ++k) {
                const QPoint to = geometry_.PixelOf(stroke.Points[std::size_t(k)]);
                take(TLine{from, to});
                from = to;
            }
            continue;
        }
        for (std::int32_t k = first; k < end; ++k) {
            scratch.clear();
            geometry_.AppendSegmentLines(stroke.Points[std::size_t(k - 1)],
                                         stroke.Points[std::size_t(k)], scratch);
            for (const TLine& line : scratch)
                take(line);
        }
    }
}

void TBandedRedraw::WorkOut(TPiece& piece, const TBandLayout& bands) const {
    std::vector<TLine>& lines = piece.Lines;
    lines.clear();
    lines.reserve(std::size_t(piece.Segments) * std::size_t(linesPerSegment_));
    if (bands.Count() == 1) {
        MakeLines(piece, [&lines](const TLine& line) { lines.push_back(line); });
        return;
    }
    // A counting sort of the lines into the bands they reach, keeping their order: counted as
    // they are made, then copied.
    const TLinePen& pen = pens_[piece.Pen];
    const std::size_t count = std::size_t(bands.Count());
    piece.BandStart.assign(count + 1, 0);
    std::uint32_t* const counts = piece.BandStart.data() + 1;
    // Lines one after another mostly stay in one band: a run of them is counted, and below
    // copied, in a register, not through the count in memory that each would wait for.
    int band = 0;
    std::uint32_t run = 0;
    MakeLines(piece, [&](const TLine& line) {
        lines.push_back(line);
        const int b = bands.BandOf(pen.Top(line)), e = bands.BandOf(pen.Bottom(line));
        if (b == e && b == band) {
            ++run;
            return;
        }
        counts[band] += run;
        run = 0;
        if (b == e) {
            band = b;
            run = 1;
            return;
        }
        for (int n = b; n <= e; ++n)
            ++counts[n];
    });
    counts[band] += run;
    for (std::size_t b = 0; b < count; ++b)
        piece.BandStart[b + 1] += piece.BandStart[b];
    // Not cleared first: only what grows is made anew, and every line is written below.
    piece.BandLines.resize(piece.BandStart.back());
    TLine* const into = piece.BandLines.data();
    std::uint32_t* const next = piece.BandStart.data(); // moved back by the copying below
    band = 0;
    TLine* at = into + next[0];
    for (const TLine& line : lines) {
        const int b = bands.BandOf(pen.Top(line)), e = bands.BandOf(pen.Bottom(line));
        if (b == e && b == band) {
            *at++ = line;
            continue;
        }
        next[band] = std::uint32_t(at - into);
        if (b == e) {
            band = b;
            at = into + next[b];
            *at++ = line;
            continue;
        }
        for (int n = b; n <= e; ++n)
            into[next[n]++] = line;
        at = into + next[band];
    }
    next[band] = std::uint32_t(at - into);
    // Each band's start now sits where the next one starts.
    for (std::size_t b = count; b > 0; --b)
        piece.BandStart[b] = piece.BandStart[b - 1];
    piece.BandStart[0] = 0;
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

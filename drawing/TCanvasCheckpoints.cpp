// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TCanvasCheckpoints.h"

#include "raster/TCanvas.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace skrivel {

// Keeps pictures of finished canvas states so that Undo can copy one back and draw only what
// followed it. Take adds a picture to a list ordered by strokes, then fills; Nearest looks in that
// list for one the present drawing still begins with, and Trim drops those that reach past its
// end. Around a Clear, one picture moves out of the list into packed runs, and ClearUndone unpacks
// it again. Pictures are matched by key and counts alone, so the list must be trimmed or emptied
// whenever strokes are taken away.
TCanvasCheckpoints::TCheckpoint TCanvasCheckpoints::Place(const TRebuildKey& key,
                                                          std::span<const TSegments> strokes,
                                                          std::size_t fills) {
    TCheckpoint checkpoint;
    checkpoint.Key = key;
    checkpoint.Strokes = strokes.size();
    checkpoint.Fills = fills;
    for (const TSegments& stroke : strokes)
        checkpoint.PointsBefore += stroke.Points.size();
    return checkpoint;
}

void TCanvasCheckpoints::Take(const TRebuildKey& key, std::span<const TSegments> strokes,
                              std::size_t fills, const TCanvas& canvas) {
    std::erase_if(pictures_, [&key](const TCheckpoint& c) { return c.Key != key; });
    // A picture of the empty drawing costs what clearing the canvas costs.
    if (strokes.empty()) return;
    for (const TCheckpoint& c : pictures_)
        if (c.Strokes == strokes.size() && c.Fills == fills) return;
    // Its picture is copied once the bound has made room: never one canvas more than it.
    pictures_.push_back(Place(key, strokes, fills));
    // Nearest walks this order backwards and Cleared takes the last entry as the latest, so both
    // rely on the sort.
    std::stable_sort(pictures_.begin(), pictures_.end(), [](const auto& a, const auto& b) {
        return a.Strokes != b.Strokes ? a.Strokes < b.Strokes : a.Fills < b.Fills;
    });
    // Over the bound, the one whose going leaves the shortest stretch of points between its
    // neighbours goes; never the latest, which the next Undo wants.
    const std::size_t canvasBytes = std::max<std::size_t>(canvas.Image().sizeInBytes(), 1);
    // At four bytes a pixel, a 4000 x 2000 canvas takes 32,000,000 bytes, so two pictures fit in
    // 64 MiB; at 1000 x 1000 sixteen would fit and the clamp gives four.
    const std::size_t most = std::clamp<std::size_t>(kMaxBytes / canvasBytes, 1, kMaxPictures);
    while (pictures_.size() > most) {
        std::size_t drop = 0;
        std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
        // With PointsBefore of 100, 250, 300, 900 and 1000, the gaps around the first four are
        // 250, 200, 650 and 700, so the second goes. On a tie the earlier one goes.
        for (std::size_t i = 0; i + 1 < pictures_.size(); ++i) {
            const std::uint64_t before = i > 0 ? pictures_[i - 1].PointsBefore : 0;
            const std::uint64_t gap = pictures_[i + 1].PointsBefore - before;
            if (gap < best) {
                best = gap;
                drop = i;
            }
        }
        pictures_.erase(pictures_.begin() + std::ptrdiff_t(drop));
    }
    // The new entry is known by its null picture. If the bound has just dropped it, nothing is
    // copied. The loop must stop after the erase, which invalidates the iterator.
    for (auto it = pictures_.begin(); it != pictures_.end(); ++it) {
        if (!it->Picture.isNull()) continue;
        // A deep copy: sharing would make the canvas's next line copy the whole picture.
        it->Picture = canvas.Image().copy();
        // Out of memory: Undo redraws from an earlier one.
        if (it->Picture.isNull()) pictures_.erase(it);
        break;
    }
}

// The result points into the list, so use it before any call that changes the list.
const TCanvasCheckpoints::TCheckpoint*
TCanvasCheckpoints::Nearest(const TRebuildKey& key, std::size_t strokes,
                            std::span<const TFillRecord> fills) const {
    for (auto it = pictures_.rbegin(); it != pictures_.rend(); ++it) {
        const TCheckpoint& c = *it;
        // The count check also keeps the start of the fill search below within range.
        if (c.Key != key || c.Strokes > strokes || c.Fills > fills.size()) continue;
        // Every fill after it comes after its strokes, as a rebuild replays them.
        const bool after =
            std::all_of(fills.begin() + std::ptrdiff_t(c.Fills), fills.end(),
                        [&c](const TFillRecord& f) { return f.StrokesBefore >= c.Strokes; });
        // For a picture of 5 strokes and 1 fill, a second fill with StrokesBefore 3 belongs
        // beneath strokes already painted, so an older picture is tried.
        if (after) return &c;
    }
    return nullptr;
}

void TCanvasCheckpoints::Trim(std::size_t strokes, std::size_t fills) {
    // A picture of six strokes left here after an Undo to five would match again once a different
    // sixth stroke was drawn.
    std::erase_if(pictures_,
                  [&](const TCheckpoint& c) { return c.Strokes > strokes || c.Fills > fills; });
}

void TCanvasCheckpoints::Cleared(std::size_t depth, const std::optional<TRebuildKey>& key,
                                 std::span<const TSegments> strokes, std::size_t fills,
                                 const TCanvas& canvas) {
    cleared_.reset();
    try {
        if (key && !strokes.empty()) {
            TCheckpoint whole;
            whole.Key = *key;
            whole.Strokes = strokes.size();
            whole.Fills = fills;
            whole.Picture = canvas.Image();
            cleared_ = Pack(depth, std::move(whole));
        } else if (!pictures_.empty()) {
            // This one may hold fewer strokes than the cleared drawing; its own counts tell Undo
            // where to go on drawing.
            cleared_ = Pack(depth, std::move(pictures_.back()));
        }
    } catch (const std::bad_alloc&) {
        // Undo of the Clear redraws instead.
        cleared_.reset();
    }
    pictures_.clear();
}

TCanvasCheckpoints::TClearedPicture TCanvasCheckpoints::Pack(std::size_t depth,
                                                             TCheckpoint checkpoint) {
    TClearedPicture packed;
    packed.Depth = depth;
    const QImage& picture = checkpoint.Picture;
    packed.Width = picture.width();
    packed.Height = picture.height();
    for (int y = 0; y < packed.Height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        for (int x = 0; x < packed.Width; ++x) {
            // Runs carry on across row ends: a blank 100 x 50 picture becomes one pair with count
            // 5000. A full counter starts a new pair of the same colour.
            if (!packed.Runs.empty() && packed.Runs[packed.Runs.size() - 2] == row[x] &&
                packed.Runs.back() < std::numeric_limits<std::uint32_t>::max()) {
                ++packed.Runs.back();
            } else {
                packed.Runs.push_back(row[x]);
                packed.Runs.push_back(1);
            }
        }
    }
    packed.Runs.shrink_to_fit();
    // Only now may the pixels go, since `picture` refers to them.
    checkpoint.Picture = QImage();
    packed.Checkpoint = std::move(checkpoint);
    return packed;
}

QImage TCanvasCheckpoints::Unpack(const TClearedPicture& packed) {
    QImage picture(packed.Width, packed.Height, QImage::Format_RGB32);
    if (picture.isNull()) return picture;
    std::size_t run = 0;
    std::uint32_t left = 0, colour = 0;
    for (int y = 0; y < packed.Height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < packed.Width;) {
            if (left == 0) {
                colour = packed.Runs[run];
                left = packed.Runs[run + 1];
                run += 2;
            }
            // At width 100, a run of 250 fills two rows and half the third, where the next run
            // takes over. The counts must add up to width times height, as Pack leaves them.
            const int n = int(std::min<std::int64_t>(left, packed.Width - x));
            std::fill_n(row + x, n, colour);
            x += n;
            left -= std::uint32_t(n);
        }
    }
    return picture;
}

void TCanvasCheckpoints::ClearUndone(std::size_t depth) {
    // These show the drawing begun after the Clear, and their counts could match the older one
    // coming back.
    pictures_.clear();
    if (cleared_ && cleared_->Depth == depth) {
        // Moving the checkpoint out leaves the size and runs in place for Unpack.
        TCheckpoint checkpoint = std::move(cleared_->Checkpoint);
        checkpoint.Picture = Unpack(*cleared_);
        if (!checkpoint.Picture.isNull()) pictures_.push_back(std::move(checkpoint));
    }
    cleared_.reset();
}

void TCanvasCheckpoints::Forget() {
    pictures_.clear();
    pictures_.shrink_to_fit();
    cleared_.reset();
}

std::size_t TCanvasCheckpoints::Bytes() const {
    std::size_t bytes = 0;
    for (const TCheckpoint& c : pictures_)
        bytes += std::size_t(c.Picture.sizeInBytes());
    if (cleared_) bytes += cleared_->Runs.capacity() * sizeof(std::uint32_t);
    return bytes;
}

void TCanvasCheckpoints::Show(const QImage& picture, TCanvas& canvas) {
    const TPixelRows rows = canvas.PixelRows();
    const std::size_t bytes = std::size_t(rows.Width) * sizeof(QRgb);
    // Row by row, as the two images may pad their rows differently.
    for (int y = 0; y < rows.Height; ++y)
        std::memcpy(rows.Row(y), picture.constScanLine(y), bytes);
    canvas.MarkChanged(QRect(0, 0, rows.Width, rows.Height));
}

} // namespace skrivel

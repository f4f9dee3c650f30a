// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/DrawingFile.h"

#include "base/TEncodeRoom.h"
#include "base/TWorkerPool.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TStrokeTimes.h"
#include "output/DrawingFormat.h"
#include "output/PictureCodec.h"
#include "output/PointCodec.h"
#include "output/SaveReplacing.h"
#include "output/TSectionWriter.h"

#include <algorithm>

namespace skrivel {

namespace {

// Version 1 holds a drawing without fills or switches whose strokes were all drawn under the
// header's symmetry: such a file stays open to readers of version 1.
// A drawing that ever used a pattern: its settings were touched, or a stroke or fill has one.
bool UsesPattern(const TDrawingDocument& doc, const std::vector<TStrokeSource>& strokes) {
    const TPatternSettings none;
    return !(doc.Settings.Pattern == none) ||
           std::any_of(strokes.begin(), strokes.end(),
                       [&](const TStrokeSource& s) { return !(s.Symmetry.Pattern == none); }) ||
           std::any_of(doc.Fills.begin(), doc.Fills.end(),
                       [&](const TFillRecord& f) { return !(f.Symmetry.Pattern == none); });
}

// A fill, either Keep switch, a pattern or one stroke whose symmetry differs from the document's
// is enough for version 2. Three strokes drawn under OwnSymmetry(), with no fill, switch or
// pattern, still give version 1.
bool NeedsVersion2(const TDrawingDocument& doc, const std::vector<TStrokeSource>& strokes) {
    if (UsesPattern(doc, strokes)) return true;
    if (!doc.Fills.empty() || doc.Settings.Keep.AsDrawn || doc.Settings.Keep.MirrorFills)
        return true;
    const TSymmetry own = doc.OwnSymmetry();
    return std::any_of(strokes.begin(), strokes.end(),
                       [&](const TStrokeSource& s) { return !(s.Symmetry == own); });
}

// Fields carry no tags, so their order and widths are the format itself. The explicit template
// arguments fix the width on disk whatever type the member has in memory.
void WriteHead(TSectionWriter& w, const TDrawingDocument& doc, bool version2) {
    w.BeginSection(kHead);
    const TDrawSettings& s = doc.Settings;
    w.Value<std::int32_t>(doc.Width);
    w.Value<std::int32_t>(doc.Height);
    w.Value<std::int32_t>(doc.CentreX);
    w.Value<std::int32_t>(doc.CentreY);
    w.Value<std::uint32_t>(s.Pen.Color);
    w.Value<std::int32_t>(s.Pen.Width);
    w.Value<std::uint32_t>(s.Pen.FillColor);
    w.Value<std::int32_t>(s.Rotation.Degrees);
    w.Value<std::int32_t>(s.Rotation.Times);
    w.U8(s.Rotation.Active);
    w.Value<std::int32_t>(s.Kaleidoscope.FirstMirror);
    w.Value<std::int32_t>(s.Kaleidoscope.MirrorAngle);
    w.U8(s.Kaleidoscope.Active);
    w.U8(s.Guides.ShowMirrors);
    w.Value<double>(doc.Fan.FirstMirrorAngle);
    w.Value<double>(doc.Fan.MirrorStep);
    w.Value<std::int32_t>(doc.Fan.MirrorCount);
    // The two switches come last, so a version 1 header is exactly the beginning of a version 2
    // header. Neither can be set in version 1, because NeedsVersion2 returns true for both.
    if (version2) {
        w.U8(s.Keep.AsDrawn);
        w.U8(s.Keep.MirrorFills);
    }
    w.EndSection();
}

// WriteSymmetries and WriteFills share this layout, so a field added here changes both sections.
// Centre and Pattern are left out on purpose of the layout: they go to WriteCentres and
// WritePatterns.
void PutSymmetry(TSectionWriter& w, const TSymmetry& s) {
    w.Value<std::int32_t>(s.Rotation.Degrees);
    w.Value<std::int32_t>(s.Rotation.Times);
    w.U8(s.Rotation.Active);
    w.Value<double>(s.Fan.FirstMirrorAngle);
    w.Value<double>(s.Fan.MirrorStep);
    w.Value<std::int32_t>(s.Fan.MirrorCount);
    w.U8(s.Kaleidoscope);
}

// Entries hold no stroke number. The entry at position i belongs to stroke i of the strokes
// section, so both must be written from the same vector in the same order.
void WriteSymmetries(TSectionWriter& w, const std::vector<TStrokeSource>& strokes) {
    w.BeginSection(kSymmetries);
    w.Value<std::uint32_t>(std::uint32_t(strokes.size()));
    for (const TStrokeSource& stroke : strokes)
        PutSymmetry(w, stroke.Symmetry);
    w.EndSection();
}

// A fill's centre, pattern and time are not here. Their sections list them in this same order and
// are matched to the fills by position.
void WriteFills(TSectionWriter& w, const std::vector<TFillRecord>& fills) {
    w.BeginSection(kFills);
    w.Value<std::uint32_t>(std::uint32_t(fills.size()));
    for (const TFillRecord& fill : fills) {
        w.Value<double>(fill.Click.X);
        w.Value<double>(fill.Click.Y);
        w.Value<std::uint32_t>(fill.Color);
        w.Value<std::uint32_t>(fill.StrokesBefore);
        w.U8(fill.Mirrored);
        PutSymmetry(w, fill.Symmetry);
    }
    w.EndSection();
}

// Written only once a symmetry centre is off the canvas centre, so that other drawings stay
// open to readers that do not know the section.
bool HasMovedCentre(const TDrawingDocument& doc, const std::vector<TStrokeSource>& strokes) {
    // An exact comparison with the zero offset: the slightest move counts.
    const auto moved = [](const TOffset& c) { return !(c == TOffset{}); };
    return moved(doc.SymmetryCentre) ||
           std::any_of(strokes.begin(), strokes.end(),
                       [&](const TStrokeSource& s) { return moved(s.Symmetry.Centre); }) ||
           std::any_of(doc.Fills.begin(), doc.Fills.end(),
                       [&](const TFillRecord& f) { return moved(f.Symmetry.Centre); });
}

// The document's centre, then each stroke's (when the strokes have settings of their own) and
// each fill's.
void WriteCentres(TSectionWriter& w, const TDrawingDocument& doc,
                  const std::vector<TStrokeSource>& strokes, bool version2) {
    const auto put = [&w](const TOffset& c) {
        w.Value<double>(c.X);
        w.Value<double>(c.Y);
    };
    w.BeginSection(kCentres);
    put(doc.SymmetryCentre);
    // In version 1 every stroke has the document's own symmetry, so a count of zero stands for "as
    // the document". The count is still written, which keeps the section's layout the same in both
    // versions.
    w.Value<std::uint32_t>(version2 ? std::uint32_t(strokes.size()) : 0);
    if (version2)
        for (const TStrokeSource& stroke : strokes)
            put(stroke.Symmetry.Centre);
    // A version 1 drawing has no fills, since a single one makes NeedsVersion2 return true, so
    // zero is also the true count here.
    w.Value<std::uint32_t>(version2 ? std::uint32_t(doc.Fills.size()) : 0);
    if (version2)
        for (const TFillRecord& fill : doc.Fills)
            put(fill.Symmetry.Centre);
    w.EndSection();
}

// Every stroke keeps its times: the file can hold them (a drawing of fills alone has nothing
// else to time).
bool HasTimes(const TDrawingDocument& doc, const std::vector<TStrokeSource>& strokes) {
    // all_of is true for an empty range. That lets a drawing of fills alone pass, but without this
    // line an entirely empty drawing would get a times section too.
    if (strokes.empty() && doc.Fills.empty()) return false;
    // One stroke without times, or with a number of times other than its number of points, leaves
    // out the whole section, the fills' times included.
    return std::all_of(strokes.begin(), strokes.end(), [](const TStrokeSource& s) {
        return s.Times && s.Times->size() == s.Count;
    });
}

// Turns a signed difference into an unsigned number that stays small when the difference is near
// zero on either side, which keeps its varint short. From 100 to 103 the difference 3 becomes 6;
// from 103 to 100 the difference -3 becomes 5.
std::uint64_t ZigZagOf(std::uint64_t now, std::uint64_t before) {
    // The subtraction is unsigned, so going backwards wraps round instead of overflowing; the cast
    // then reads the result as a negative number.
    const std::int64_t v = std::int64_t(now - before);
    // The second shift gives all ones for a negative v and zero otherwise, so the XOR flips the
    // doubled value only for negatives: -3 doubled is -6, and -6 with its bits flipped is 5.
    return (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63);
}

// Call it only after HasTimes has returned true, because each stroke's Times is dereferenced
// without a check.
void WriteTimes(TSectionWriter& w, const TDrawingDocument& doc,
                const std::vector<TStrokeSource>& strokes) {
    w.BeginSection(kTimes);
    w.Value<std::uint32_t>(std::uint32_t(strokes.size()));
    w.Value<std::uint32_t>(std::uint32_t(doc.Fills.size()));
    std::uint64_t before = 0;
    for (const TStrokeSource& stroke : strokes) {
        const TPointTimes& times = *stroke.Times;
        // Each start is stored as the distance from the start of the stroke before, the first from
        // zero. Starts of 5000 and 5200 are written as 10000 and 400 after the zigzag step.
        w.Varint(ZigZagOf(times.StartMs(), before));
        before = times.StartMs();
        // The steps' length goes first, since they vary in size and nothing else marks where the
        // next stroke's start begins.
        w.Varint(times.Steps().size());
        w.Bytes(times.Steps().data(), times.Steps().size());
        w.MaybeFlush();
    }
    // The fills form a chain of their own that starts from zero again, not from the last stroke's
    // start. A reader has to reset at the same point.
    before = 0;
    for (const TFillRecord& fill : doc.Fills) {
        w.Varint(ZigZagOf(fill.Ms, before));
        before = fill.Ms;
    }
    w.EndSection();
}

// Used for the document, the strokes and the fills alike. The two lengths get two bytes each, so
// the format has room for values up to 65535.
void PutPattern(TSectionWriter& w, const TPatternSettings& p) {
    w.U8(p.Active);
    w.U8(p.Group);
    w.U8(p.Angle);
    w.Value<std::uint16_t>(p.CellSize);
    w.Value<std::uint16_t>(p.SecondLength);
}

// Patterns that are switched off are written too, so that positions still match the strokes and
// fills. WriteFile calls this only for version 2, as version 1 has no place for a pattern.
void WritePatterns(TSectionWriter& w, const TDrawingDocument& doc,
                   const std::vector<TStrokeSource>& strokes) {
    w.BeginSection(kPatterns);
    PutPattern(w, doc.Settings.Pattern);
    w.Value<std::uint32_t>(std::uint32_t(strokes.size()));
    for (const TStrokeSource& stroke : strokes)
        PutPattern(w, stroke.Symmetry.Pattern);
    w.Value<std::uint32_t>(std::uint32_t(doc.Fills.size()));
    for (const TFillRecord& fill : doc.Fills)
        PutPattern(w, fill.Symmetry.Pattern);
    w.EndSection();
}

// Strokes from first on, their points encoded already, handed to the writer in order.
void PutStrokes(TSectionWriter& w, const std::vector<TStrokeSource>& strokes, std::size_t first,
                const std::vector<TEncodedPoints>& encoded) {
    // The batch may be shorter than the others when it is the last, so the number of encoded
    // entries sets the end, and first + k finds the stroke each belongs to.
    for (std::size_t k = 0; k < encoded.size(); ++k) {
        const TStrokeSource& stroke = strokes[first + k];
        const TEncodedPoints& e = encoded[k];
        w.Value<std::uint32_t>(stroke.Color);
        w.Value<std::int32_t>(stroke.PenWidth);
        w.Value<std::uint32_t>(std::uint32_t(stroke.Count));
        w.U8(e.Encoding);
        // Encoding and Size precede the data, because the encoded length cannot be worked out from
        // the point count alone.
        w.Value<std::uint64_t>(e.Size);
        w.Summed(e.Data, e.Size, e.Crc);
    }
}

// The room the largest batch of strokes can take encoded.
std::size_t MostBatchBytes(const std::vector<TStrokeSource>& strokes, std::size_t batch) {
    // Starts at 1 so that a drawing without strokes never asks for a room of no bytes.
    std::size_t most = 1;
    // Steps through the strokes exactly as WriteStrokes does, so the result holds for each batch
    // cut there. With 40 strokes and a batch of 16 the batches start at 0, 16 and 32, and the last
    // has 8 strokes. Both functions must divide the strokes the same way.
    for (std::size_t first = 0; first < strokes.size(); first += batch) {
        std::size_t room = 0;
        for (std::size_t i = first; i < std::min(first + batch, strokes.size()); ++i)
            room += MostEncodedBytes(strokes[i]) + 64;
        most = std::max(most, room);
    }
    return most;
}

void WriteStrokes(TSectionWriter& w, const std::vector<TStrokeSource>& strokes) {
    w.BeginSection(kStrokes);
    w.Value<std::uint32_t>(std::uint32_t(strokes.size()));
    // Strokes go in batches, a stroke a thread. While a batch is encoded, one of the threads
    // hands the batch before it to the device, so that the cores and the disk work at once;
    // the two batches' rooms take turns.
    TWorkerPool& pool = TWorkerPool::Shared();
    // Two strokes for each thread of the pool, so a thread that finishes a short stroke early has
    // another to take.
    const std::size_t batch = std::size_t(2 * pool.Concurrency());
    const std::size_t most = MostBatchBytes(strokes, batch);
    // Both rooms are sized for the largest batch up front, so they can be used again for every
    // batch without growing.
    TEncodeRoom rooms[2] = {TEncodeRoom(w.ToFile(), most), TEncodeRoom(w.ToFile(), most)};
    std::vector<TEncodedPoints> encoded[2];
    int turn = 0;
    // With 40 strokes and a batch of 16, the first pass encodes 0 to 15, the second writes those
    // while encoding 16 to 31, and the third writes 16 to 31 while encoding 32 to 39. The last
    // eight are written after the loop.
    for (std::size_t first = 0; first < strokes.size(); first += batch) {
        const std::size_t n = std::min(batch, strokes.size() - first);
        std::vector<TEncodedPoints>& now = encoded[turn];
        // The batch before still lies in the other room, which must stay untouched until job 0
        // below has written it.
        const std::vector<TEncodedPoints>& before = encoded[1 - turn];
        now.assign(n, {});
        // The room is begun afresh and divided here, before the jobs start, so each job gets its
        // own stretch, large enough for its stroke's worst case, and needs no lock.
        rooms[turn].Begin();
        for (std::size_t i = 0; i < n; ++i)
            now[i].Data = rooms[turn].Cut(i, MostEncodedBytes(strokes[first + i]));
        // Job 0 writes and jobs 1 to n encode strokes first to first + n - 1, hence the i - 1.
        // Only job 0 uses w during the run, so the strokes reach the file in order however the
        // encoding jobs finish.
        pool.Run(n + 1, [&](std::size_t i) {
            if (i == 0) {
                // The first batch has none before it to write.
                if (first > 0) PutStrokes(w, strokes, first - batch, before);
            } else {
                EncodePoints(strokes[first + i - 1], now[i - 1]);
            }
        });
        // The sizes are known only once the jobs are done; until then there was just the upper
        // limit.
        std::size_t bytes = 0;
        for (const TEncodedPoints& e : now)
            bytes += e.Size;
        rooms[turn].Wrote(now.size(), bytes);
        turn = 1 - turn;
    }
    // The last batch has been encoded but not written, and turn has already moved on, so it lies
    // at 1 - turn. Its first stroke is 39 / 16 * 16 = 32 for 40 strokes. The - 1 matters for full
    // batches: 32 strokes give 16, not 32, which would be past the end. It would also wrap for no
    // strokes, hence the check.
    if (!strokes.empty())
        PutStrokes(w, strokes, (strokes.size() - 1) / batch * batch, encoded[1 - turn]);
    w.EndSection();
}

// The sources' Times point into doc without owning anything, so doc must outlive them. A record
// without times gets a null pointer, which HasTimes takes as a reason to leave the section out.
std::vector<TStrokeSource> StrokeSources(const TDrawingDocument& doc) {
    std::vector<TStrokeSource> strokes(doc.Strokes.size());
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const TStrokeRecord& record = doc.Strokes[i];
        // The values are matched to TStrokeSource's members by position, so a change in the order
        // of its members must be followed here.
        strokes[i] = {record.Color,
                      record.PenWidth,
                      record.Points.size(),
                      {record.Points},
                      doc.SymmetryOf(record),
                      // The document's own, not copied.
                      record.Times.empty() ? nullptr
                                           : std::shared_ptr<const TPointTimes>(
                                                 std::shared_ptr<void>(), &record.Times)};
    }
    return strokes;
}

// Points stay divided into the engine's chunks, one piece a chunk, in order. Unlike the overload
// for a document, the times are built anew here and owned by the sources.
std::vector<TStrokeSource> StrokeSources(const TDrawingEngine& engine) {
    std::vector<TStrokeSource> strokes(std::size_t(engine.StrokeCount()));
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const TSegments& stroke = engine.Stroke(std::int32_t(i));
        TStrokeSource& source = strokes[i];
        source.Color = stroke.Color;
        source.PenWidth = stroke.PenWidth;
        source.Count = stroke.Points.size();
        source.Symmetry = stroke.Symmetry.Get();
        source.Pieces.reserve(stroke.Points.ChunkCount());
        for (std::size_t c = 0; c < stroke.Points.ChunkCount(); ++c)
            source.Pieces.push_back(stroke.Points.Chunk(c));
    }
    // The times in the file's form, a stroke a piece of work.
    TWorkerPool::Shared().Run(strokes.size(), [&](std::size_t i) {
        // Each job writes only to strokes[i], and the vector keeps its size while they run, so the
        // jobs do not disturb one another.
        const TSegments& stroke = engine.Stroke(std::int32_t(i));
        // A stroke without times keeps its null pointer.
        if (!stroke.Times.empty())
            strokes[i].Times =
                std::make_shared<TPointTimes>(TimesOf(stroke.Times, strokes[i].Count));
    });
    return strokes;
}

void WriteFile(QIODevice& device, const TDrawingDocument& doc,
               const std::vector<TStrokeSource>& strokes) {
    TSectionWriter w(device);
    w.Bytes(kDrawingMagic, kDrawingMagicSize);
    // Decided once and handed on, so that the version number, the header's length and the choice
    // of sections agree.
    const bool version2 = NeedsVersion2(doc, strokes);
    w.Value<std::uint32_t>(version2 ? kDrawingVersion : 1);
    WriteHead(w, doc, version2);
    WriteStrokes(w, strokes);
    if (version2) {
        WriteSymmetries(w, strokes);
        WriteFills(w, doc.Fills);
        if (UsesPattern(doc, strokes)) WritePatterns(w, doc, strokes);
    }
    // Outside the version 2 block, because a moved centre alone does not raise the version.
    if (HasMovedCentre(doc, strokes)) WriteCentres(w, doc, strokes, version2);
    if (HasTimes(doc, strokes)) WriteTimes(w, doc, strokes);
    // A picture that is missing, differs in size from the canvas or has too many pixels is left
    // out and the drawing is written without it. The product is taken in 64 bits: 50000 by 50000
    // is 2500000000, more than 32 signed bits hold.
    if (!doc.Picture.isNull() && doc.Picture.width() == doc.Width &&
        doc.Picture.height() == doc.Height &&
        std::int64_t(doc.Width) * doc.Height <= kDrawingMaxPicturePixels)
        WritePicture(w, doc.Picture);
    // An empty section closes the file, so it must stay after all the others.
    w.BeginSection(kEnd);
    w.EndSection();
    w.Flush();
}

// The engine's canvas, centre, settings, fan and picture, as its Document() gives them.
TDrawingDocument EngineHeader(const TDrawingEngine& engine) {
    // Strokes stays empty: the engine's strokes travel separately as sources. StrokeSources of
    // this document would therefore give none.
    TDrawingDocument doc;
    doc.Width = engine.Canvas().Width();
    doc.Height = engine.Canvas().Height();
    doc.CentreX = engine.Centre().x();
    doc.CentreY = engine.Centre().y();
    doc.Settings = engine.Settings();
    doc.Fan = engine.MirrorFan();
    doc.SymmetryCentre = engine.SymmetryOffset();
    doc.Fills = engine.Fills();
    if (!engine.Canvas().Image().isNull()) doc.Picture = engine.Canvas().Image();
    return doc;
}

QByteArray EncodeFile(const TDrawingDocument& doc, const std::vector<TStrokeSource>& strokes) {
    return EncodeToBytes([&](QIODevice& device) { WriteFile(device, doc, strokes); });
}

// Goes through the same WriteFile as EncodeFile, so a saved file and encoded bytes have one
// layout. The default mode serves the engine's overload, which has none to pass on.
void SaveFile(const QString& fileName, const TDrawingDocument& doc,
              const std::vector<TStrokeSource>& strokes, int mode = -1) {
    SaveReplacing(
        fileName, [&](QIODevice& device) { WriteFile(device, doc, strokes); }, mode);
}

} // namespace

// The sources live until WriteFile returns and refer to the caller's doc, so nothing outlives what
// it points to.
void WriteDrawing(QIODevice& device, const TDrawingDocument& doc) {
    WriteFile(device, doc, StrokeSources(doc));
}

QByteArray EncodeDrawing(const TDrawingDocument& doc) {
    return EncodeFile(doc, StrokeSources(doc));
}

// The header and the sources are read from the engine in separate calls, so the engine must not
// change until this returns.
QByteArray EncodeDrawing(const TDrawingEngine& engine) {
    return EncodeFile(EngineHeader(engine), StrokeSources(engine));
}

void SaveDrawingToFile(const QString& fileName, const TDrawingDocument& doc, int mode) {
    SaveFile(fileName, doc, StrokeSources(doc), mode);
}

void SaveDrawingToFile(const QString& fileName, const TDrawingEngine& engine) {
    SaveFile(fileName, EngineHeader(engine), StrokeSources(engine));
}

} // namespace skrivel

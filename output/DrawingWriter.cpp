// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/DrawingFile.h"

#include "base/TEncodeRoom.h"
#include "base/TWorkerPool.h"
#include "drawing/TDrawingEngine.h"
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

bool NeedsVersion2(const TDrawingDocument& doc, const std::vector<TStrokeSource>& strokes) {
    if (UsesPattern(doc, strokes)) return true;
    if (!doc.Fills.empty() || doc.Settings.Keep.AsDrawn || doc.Settings.Keep.MirrorFills)
        return true;
    const TSymmetry own = doc.OwnSymmetry();
    return std::any_of(strokes.begin(), strokes.end(),
                       [&](const TStrokeSource& s) { return !(s.Symmetry == own); });
}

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
    if (version2) {
        w.U8(s.Keep.AsDrawn);
        w.U8(s.Keep.MirrorFills);
    }
    w.EndSection();
}

void PutSymmetry(TSectionWriter& w, const TSymmetry& s) {
    w.Value<std::int32_t>(s.Rotation.Degrees);
    w.Value<std::int32_t>(s.Rotation.Times);
    w.U8(s.Rotation.Active);
    w.Value<double>(s.Fan.FirstMirrorAngle);
    w.Value<double>(s.Fan.MirrorStep);
    w.Value<std::int32_t>(s.Fan.MirrorCount);
    w.U8(s.Kaleidoscope);
}

void WriteSymmetries(TSectionWriter& w, const std::vector<TStrokeSource>& strokes) {
    w.BeginSection(kSymmetries);
    w.Value<std::uint32_t>(std::uint32_t(strokes.size()));
    for (const TStrokeSource& stroke : strokes)
        PutSymmetry(w, stroke.Symmetry);
    w.EndSection();
}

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

void PutPattern(TSectionWriter& w, const TPatternSettings& p) {
    w.U8(p.Active);
    w.U8(p.Group);
    w.U8(p.Angle);
    w.Value<std::uint16_t>(p.CellSize);
    w.Value<std::uint16_t>(p.SecondLength);
}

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
    for (std::size_t k = 0; k < encoded.size(); ++k) {
        const TStrokeSource& stroke = strokes[first + k];
        const TEncodedPoints& e = encoded[k];
        w.Value<std::uint32_t>(stroke.Color);
        w.Value<std::int32_t>(stroke.PenWidth);
        w.Value<std::uint32_t>(std::uint32_t(stroke.Count));
        w.U8(e.Encoding);
        w.Value<std::uint64_t>(e.Size);
        w.Summed(e.Data, e.Size, e.Crc);
    }
}

// The room the largest batch of strokes can take encoded.
std::size_t MostBatchBytes(const std::vector<TStrokeSource>& strokes, std::size_t batch) {
    std::size_t most = 1;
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
    const std::size_t batch = std::size_t(2 * pool.Concurrency());
    const std::size_t most = MostBatchBytes(strokes, batch);
    TEncodeRoom rooms[2] = {TEncodeRoom(w.ToFile(), most), TEncodeRoom(w.ToFile(), most)};
    std::vector<TEncodedPoints> encoded[2];
    int turn = 0;
    for (std::size_t first = 0; first < strokes.size(); first += batch) {
        const std::size_t n = std::min(batch, strokes.size() - first);
        std::vector<TEncodedPoints>& now = encoded[turn];
        const std::vector<TEncodedPoints>& before = encoded[1 - turn];
        now.assign(n, {});
        rooms[turn].Begin();
        for (std::size_t i = 0; i < n; ++i)
            now[i].Data = rooms[turn].Cut(i, MostEncodedBytes(strokes[first + i]));
        pool.Run(n + 1, [&](std::size_t i) {
            if (i == 0) {
                if (first > 0) PutStrokes(w, strokes, first - batch, before);
            } else {
                EncodePoints(strokes[first + i - 1], now[i - 1]);
            }
        });
        std::size_t bytes = 0;
        for (const TEncodedPoints& e : now)
            bytes += e.Size;
        rooms[turn].Wrote(now.size(), bytes);
        turn = 1 - turn;
    }
    if (!strokes.empty())
        PutStrokes(w, strokes, (strokes.size() - 1) / batch * batch, encoded[1 - turn]);
    w.EndSection();
}

std::vector<TStrokeSource> StrokeSources(const TDrawingDocument& doc) {
    std::vector<TStrokeSource> strokes(doc.Strokes.size());
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const TStrokeRecord& record = doc.Strokes[i];
        strokes[i] = {record.Color,
                      record.PenWidth,
                      record.Points.size(),
                      {record.Points},
                      doc.SymmetryOf(record)};
    }
    return strokes;
}

std::vector<TStrokeSource> StrokeSources(const TDrawingEngine& engine) {
    std::vector<TStrokeSource> strokes(std::size_t(engine.StrokeCount()));
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const TSegments& stroke = engine.Stroke(std::int32_t(i));
        TStrokeSource& source = strokes[i];
        source.Color = stroke.Color;
        source.PenWidth = stroke.PenWidth;
        source.Count = stroke.Points.size();
        source.Symmetry = stroke.Symmetry;
        source.Pieces.reserve(stroke.Points.ChunkCount());
        for (std::size_t c = 0; c < stroke.Points.ChunkCount(); ++c)
            source.Pieces.push_back(stroke.Points.Chunk(c));
    }
    return strokes;
}

void WriteFile(QIODevice& device, const TDrawingDocument& doc,
               const std::vector<TStrokeSource>& strokes) {
    TSectionWriter w(device);
    w.Bytes(kDrawingMagic, kDrawingMagicSize);
    const bool version2 = NeedsVersion2(doc, strokes);
    w.Value<std::uint32_t>(version2 ? kDrawingVersion : 1);
    WriteHead(w, doc, version2);
    WriteStrokes(w, strokes);
    if (version2) {
        WriteSymmetries(w, strokes);
        WriteFills(w, doc.Fills);
        if (UsesPattern(doc, strokes)) WritePatterns(w, doc, strokes);
    }
    if (!doc.Picture.isNull() && doc.Picture.width() == doc.Width &&
        doc.Picture.height() == doc.Height &&
        std::int64_t(doc.Width) * doc.Height <= kDrawingMaxPicturePixels)
        WritePicture(w, doc.Picture);
    w.BeginSection(kEnd);
    w.EndSection();
    w.Flush();
}

// The engine's canvas, centre, settings, fan and picture, as its Document() gives them.
TDrawingDocument EngineHeader(const TDrawingEngine& engine) {
    TDrawingDocument doc;
    doc.Width = engine.Canvas().Width();
    doc.Height = engine.Canvas().Height();
    doc.CentreX = engine.Centre().x();
    doc.CentreY = engine.Centre().y();
    doc.Settings = engine.Settings();
    doc.Fan = engine.MirrorFan();
    doc.Fills = engine.Fills();
    if (!engine.Canvas().Image().isNull()) doc.Picture = engine.Canvas().Image();
    return doc;
}

QByteArray EncodeFile(const TDrawingDocument& doc, const std::vector<TStrokeSource>& strokes) {
    return EncodeToBytes([&](QIODevice& device) { WriteFile(device, doc, strokes); });
}

void SaveFile(const QString& fileName, const TDrawingDocument& doc,
              const std::vector<TStrokeSource>& strokes, int mode = -1) {
    SaveReplacing(
        fileName, [&](QIODevice& device) { WriteFile(device, doc, strokes); }, mode);
}

} // namespace

void WriteDrawing(QIODevice& device, const TDrawingDocument& doc) {
    WriteFile(device, doc, StrokeSources(doc));
}

QByteArray EncodeDrawing(const TDrawingDocument& doc) {
    return EncodeFile(doc, StrokeSources(doc));
}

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

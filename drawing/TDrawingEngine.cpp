#include "drawing/TDrawingEngine.h"

#include "base/Numerics.h"
#include "base/Memory.h"
#include "drawing/TRescale.h"
#include "base/TWorkerPool.h"
#include "raster/TLineRasteriser.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace skrivel {

TDrawingEngine::TDrawingEngine(std::shared_ptr<TCanvas> canvas, TWorkerPool* pool)
    : canvas_(std::move(canvas)), pool_(pool ? pool : &TWorkerPool::Shared()) {}

TDrawingEngine::~TDrawingEngine() = default;

std::size_t TDrawingEngine::StoredBytes() const {
    std::size_t bytes = strokes_.capacity() * sizeof(TSegments);
    for (const TSegments& stroke : strokes_)
        bytes += stroke.Points.AllocatedBytes();
    return bytes;
}

void TDrawingEngine::Line(long double x0, long double y0, long double x1, long double y1) {
    canvas_->MoveTo(SaturateCoord(x0), SaturateCoord(y0));
    canvas_->LineTo(SaturateCoord(x1), SaturateCoord(y1));
}

TSegmentContext TDrawingEngine::Context() const {
    return {Centre(), settings_.Rotation, fan_, settings_.Kaleidoscope.Active};
}

const TFastGeometry& TDrawingEngine::Geometry() const {
    const TSegmentContext context = Context();
    if (!geometry_ || geometry_->Context() != context)
        geometry_ = std::make_unique<TFastGeometry>(context);
    return *geometry_;
}

// ---- layout ----

void TDrawingEngine::CaptureLayoutRatios(const QRect& designCanvas, QSize designWindow) {
    leftRatio_ = double((long double)designCanvas.x() / designWindow.width());
    topRatio_ = double((long double)designCanvas.y() / designWindow.height());
    widthRatio_ = double((long double)designCanvas.width() / designWindow.width());
    heightRatio_ = double((long double)designCanvas.height() / designWindow.height());
}

QRect TDrawingEngine::CanvasPlace(QSize outer) const {
    const auto scaled = [](int size, double ratio) {
        return SaturateCoord(RoundHalfEven((long double)size * ratio));
    };
    return QRect(scaled(outer.width(), leftRatio_), scaled(outer.height(), topRatio_),
                 std::max(scaled(outer.width(), widthRatio_), 1),
                 std::max(scaled(outer.height(), heightRatio_), 1));
}

// ---- pointer input ----

void TDrawingEngine::InitStrokes() {
    const bool any = !strokes_.empty();
    strokes_.clear();
    strokes_.shrink_to_fit();
    if (any) ReturnFreedMemory();
}

void TDrawingEngine::BeginStroke(int x, int y) {
    drawing_ = true;
    TSegments& stroke = strokes_.emplace_back();
    stroke.Color = settings_.Pen.Color;
    stroke.PenWidth = settings_.Pen.Width;
    stroke.Points.push_back({double(x) - centreX_, double(y) - centreY_});
}

void TDrawingEngine::AddPoint(int x, int y) {
    // No stroke to extend: a drag ended by Undo or Clear, or a release nobody pressed for.
    if (!drawing_ || strokes_.empty()) return;
    TSegments& stroke = strokes_.back();
    stroke.Points.push_back({double(x) - centreX_, double(y) - centreY_});
    DrawSegment(StrokeCount() - 1, stroke.LastIndex());
}

void TDrawingEngine::EndStroke() {
    // A short stroke keeps only what it holds.
    if (drawing_ && !strokes_.empty()) strokes_.back().Points.Trim();
    drawing_ = false;
}

void TDrawingEngine::FillAt(int x, int y) {
    canvas_->SetBrushColor(settings_.Pen.FillColor);
    canvas_->FloodFill(x, y, canvas_->Pixel(x, y));
}

// ---- segments ----

void TDrawingEngine::DrawSegment(std::int32_t strokeIndex, std::int32_t k) {
    if (strokeIndex < 0 || strokeIndex >= StrokeCount()) return;
    const TSegments& stroke = strokes_[std::size_t(strokeIndex)];
    if (k < 1 || k > stroke.LastIndex()) return;
    segmentLines_.clear();
    Geometry().AppendSegmentLines(stroke.Points[std::size_t(k - 1)], stroke.Points[std::size_t(k)],
                                  segmentLines_);
    DrawLines(segmentLines_, stroke.PenWidth, stroke.Color);
}

void TDrawingEngine::DrawLines(std::span<const TLine> lines, int width, TColor color) {
    // On the calling thread: even the heaviest segment draws in well under a frame, and waking
    // other threads for it costs more than it saves.
    canvas_->SetPenWidth(width);
    canvas_->SetPenColor(color);
    canvas_->DrawLines(lines);
}

// ---- kaleidoscope ----

void TDrawingEngine::DeriveMirrorFan() {
    const TKaleidoscopeSettings& k = settings_.Kaleidoscope;
    fan_.FirstMirrorAngle = k.FirstMirror > 0 ? double(DegToRad(k.FirstMirror)) : 0.0;
    if (k.MirrorAngle > 0) {
        fan_.MirrorCount = 360 / k.MirrorAngle;
        fan_.MirrorStep = double(DegToRad(k.MirrorAngle));
    } else {
        fan_.MirrorCount = 0;
        fan_.MirrorStep = 0.0;
    }
}

TMirrorSector TDrawingEngine::FindMirrorSector(const TStrokePoint& P) const {
    return TReferenceGeometry(Context()).FindMirrorSector(P);
}

TSegmentImage TDrawingEngine::ReflectSegment(std::int32_t J, const TStrokePoint& A,
                                             const TStrokePoint& B) {
    const TSegmentImage image = TReferenceGeometry(Context()).ReflectSegment(J, A, B);
    Line((long double)centreX_ + image.A.X, (long double)centreY_ + image.A.Y,
         (long double)centreX_ + image.B.X, (long double)centreY_ + image.B.Y);
    return image;
}

// ---- redraw, undo, clear, guides ----

void TDrawingEngine::ClearImage() {
    canvas_->SetBrushColor(clWhite);
    canvas_->FillRect(0, 0, canvas_->Width(), canvas_->Height());
}

namespace {

// Consecutive segments drawn with one pen, from segment FirstSegment of stroke FirstStroke to
// before segment EndSegment of stroke LastStroke (strokes of one pen in a row are taken
// together, so that short strokes cost little more than their lines): their lines once worked
// out, and for each band of rows the lines that reach into it, in order.
struct TPiece {
    std::size_t Pen = 0;
    std::size_t FirstStroke = 0, LastStroke = 0;
    std::int32_t FirstSegment = 0, EndSegment = 0;
    std::int32_t Segments = 0;
    std::vector<TLine> Lines;
    std::vector<std::uint32_t> BandStart; // band b's lines are BandLines[BandStart[b]...[b + 1])
    std::vector<std::uint32_t> BandLines;
};

} // namespace

void TDrawingEngine::RedrawAll() {
    const int threads =
        redrawThreads_ > 0 ? std::min(redrawThreads_, pool_->Concurrency()) : pool_->Concurrency();
    const TPixelRows rows = canvas_->PixelRows();
    if (strokes_.empty() || rows.Height < 2) {
        ClearImage();
        DrawMirrors();
        DrawStrokes(rows, 1, {});
    } else {
        // Clearing and the guides go into the bands too, before the first batch's strokes.
        DrawStrokes(rows, threads, MirrorGuides());
    }
    canvas_->MarkChanged(QRect(0, 0, rows.Width, rows.Height));
}

void TDrawingEngine::DrawStrokes(const TPixelRows& rows, int threads, const TGuides& guides) {
    if (strokes_.empty()) return;
    // The segments in drawing order, cut into pieces of a few thousand lines. The lines of a
    // batch of pieces are worked out in parallel and sorted into bands of rows; then the bands
    // are drawn in parallel, each with its lines in their order: the same pixels as drawing
    // segment after segment.
    const TFastGeometry& geometry = Geometry();
    const TSegmentContext& context = geometry.Context();
    std::int64_t linesPerSegment = 1;
    if (context.Rotation.Active) linesPerSegment += std::max(context.Rotation.Times, 0);
    if (context.Kaleidoscope) linesPerSegment += 2 * (context.Fan.MirrorCount / 2);
    const std::int32_t segmentsPerPiece =
        std::int32_t(std::max<std::int64_t>(1, 4096 / linesPerSegment));
    constexpr std::int64_t kBatchLines = 1 << 20;

    // Bands of about 64 rows keep the rows being drawn in the cache, on one thread too; at least
    // four a thread let the threads share out uneven bands.
    const int bands = std::max(1, std::min(rows.Height, std::max(4 * threads, rows.Height / 64)));
    // Band b holds the rows from ceil(H b / B): row y lies in band floor(y B / H).
    const auto bandTop = [&](int b) {
        return int((std::int64_t(rows.Height) * b + bands - 1) / bands);
    };
    std::vector<std::uint16_t> bandOfRow(std::size_t(rows.Height));
    for (int y = 0; y < rows.Height; ++y)
        bandOfRow[std::size_t(y)] = std::uint16_t(std::int64_t(y) * bands / rows.Height);
    const auto bandOf = [&](std::int64_t y) {
        return int(bandOfRow[std::size_t(std::clamp<std::int64_t>(y, 0, rows.Height - 1))]);
    };
    // One pen for each run of strokes drawn alike.
    std::vector<TLinePen> pens;
    std::vector<std::size_t> penOf(strokes_.size());
    for (std::size_t i = 0; i < strokes_.size(); ++i) {
        const TSegments& stroke = strokes_[i];
        if (pens.empty() || pens.back().Width() != stroke.PenWidth ||
            pens.back().Colour() != ColorToRgb(stroke.Color))
            pens.emplace_back(stroke.PenWidth, ColorToRgb(stroke.Color));
        penOf[i] = pens.size() - 1;
    }
    std::optional<TLinePen> guidePen;
    if (!guides.Lines.empty()) guidePen.emplace(guides.Width, ColorToRgb(guides.Color));
    bool firstBatch = true;

    std::vector<TPiece> batch;
    std::int64_t batchLines = 0;
    const auto drawBatch = [&] {
        pool_->Run(
            batch.size(),
            [&](std::size_t i) {
                TPiece& piece = batch[i];
                piece.Lines.reserve(std::size_t(piece.Segments) * std::size_t(linesPerSegment));
                for (std::size_t s = piece.FirstStroke; s <= piece.LastStroke; ++s) {
                    const TSegments& stroke = strokes_[s];
                    const std::int32_t first = s == piece.FirstStroke ? piece.FirstSegment : 1;
                    const std::int32_t end =
                        s == piece.LastStroke ? piece.EndSegment : stroke.LastIndex() + 1;
                    for (std::int32_t k = first; k < end; ++k)
                        geometry.AppendSegmentLines(stroke.Points[std::size_t(k - 1)],
                                                    stroke.Points[std::size_t(k)], piece.Lines);
                }
                if (bands == 1) return;
                // Counting sort of the lines into the bands they reach, keeping their order.
                const TLinePen& pen = pens[piece.Pen];
                piece.BandStart.assign(std::size_t(bands) + 1, 0);
                for (const TLine& line : piece.Lines)
                    for (int b = bandOf(pen.Top(line)), e = bandOf(pen.Bottom(line)); b <= e; ++b)
                        ++piece.BandStart[std::size_t(b) + 1];
                for (int b = 0; b < bands; ++b)
                    piece.BandStart[std::size_t(b) + 1] += piece.BandStart[std::size_t(b)];
                piece.BandLines.resize(piece.BandStart.back());
                std::vector<std::uint32_t> next(piece.BandStart.begin(), piece.BandStart.end() - 1);
                for (std::uint32_t l = 0; l < piece.Lines.size(); ++l) {
                    const TLine& line = piece.Lines[l];
                    for (int b = bandOf(pen.Top(line)), e = bandOf(pen.Bottom(line)); b <= e; ++b)
                        piece.BandLines[next[std::size_t(b)]++] = l;
                }
            },
            threads);
        if (canvas_->HasLineObserver()) {
            if (firstBatch && guidePen) {
                canvas_->SetPenWidth(guides.Width);
                canvas_->SetPenColor(guides.Color);
                canvas_->ObserveLines(guides.Lines);
            }
            for (const TPiece& piece : batch) {
                canvas_->SetPenWidth(strokes_[piece.FirstStroke].PenWidth);
                canvas_->SetPenColor(strokes_[piece.FirstStroke].Color);
                canvas_->ObserveLines(piece.Lines);
            }
        }
        const bool clear = firstBatch && bands > 1;
        // The busiest bands first, so that no thread is left with a long one at the end.
        std::vector<std::uint32_t> order(static_cast<std::size_t>(bands)),
            load(static_cast<std::size_t>(bands));
        for (int b = 0; b < bands; ++b) {
            order[std::size_t(b)] = std::uint32_t(b);
            if (bands > 1)
                for (const TPiece& piece : batch)
                    load[std::size_t(b)] +=
                        piece.BandStart[std::size_t(b) + 1] - piece.BandStart[std::size_t(b)];
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t x, std::uint32_t y) { return load[x] > load[y]; });
        pool_->Run(
            std::size_t(bands),
            [&](std::size_t i) {
                const std::size_t b = order[i];
                const int top = bandTop(int(b)), bottom = bandTop(int(b) + 1);
                if (clear) {
                    FillRows(rows, top, bottom, ColorToRgb(clWhite));
                    if (guidePen)
                        for (const TLine& line : guides.Lines)
                            if (guidePen->Bottom(line) >= top && guidePen->Top(line) < bottom)
                                guidePen->Draw(rows, top, bottom, line);
                }
                for (const TPiece& piece : batch) {
                    const TLinePen& pen = pens[piece.Pen];
                    if (bands == 1) {
                        for (const TLine& line : piece.Lines)
                            pen.Draw(rows, top, bottom, line);
                        continue;
                    }
                    for (std::uint32_t i = piece.BandStart[b]; i < piece.BandStart[b + 1]; ++i)
                        pen.Draw(rows, top, bottom, piece.Lines[piece.BandLines[i]]);
                }
            },
            threads);
        batch.clear();
        batchLines = 0;
        firstBatch = false;
    };

    // Segments go into the open piece while its pen stays and it has room.
    std::int32_t openSegments = 0;
    for (std::size_t i = 0; i < strokes_.size(); ++i) {
        const std::int32_t last = strokes_[i].LastIndex();
        for (std::int32_t k = 1; k <= last;) {
            if (batch.empty() || batch.back().Pen != penOf[i] || openSegments == segmentsPerPiece) {
                TPiece& piece = batch.emplace_back();
                piece.Pen = penOf[i];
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
            batchLines += std::int64_t(n) * linesPerSegment;
            if (batchLines >= kBatchLines) drawBatch();
        }
    }
    // Even without a segment the bands clear and draw the guides.
    if (!batch.empty() || firstBatch) drawBatch();
    const TSegments& lastStroke = strokes_.back();
    canvas_->SetPenWidth(lastStroke.PenWidth);
    canvas_->SetPenColor(lastStroke.Color);
}

void TDrawingEngine::Undo() {
    drawing_ = false;
    // The undone stroke's memory goes back at once; nothing can bring it back.
    if (!strokes_.empty()) {
        const std::size_t freed = strokes_.back().Points.AllocatedBytes();
        strokes_.pop_back();
        if (freed >= kWorthReturning) ReturnFreedMemory();
    }
    RedrawAll();
}

void TDrawingEngine::Clear() {
    drawing_ = false;
    InitStrokes();
    ClearImage();
    DrawMirrors();
}

QPoint TDrawingEngine::RayEnd(double a, int w, int h) const {
    long double A = a;
    // At or a rounding error below 2*pi the ray lies on the +x axis; the bottom-edge case
    // would put its end out of any coordinate range.
    if (A >= 2 * Pi - 1e-12L) A = 0;
    long double ex, ey;
    if (A < Pi / 4) {
        ex = w / 2;
        ey = std::trunc(std::sin(A) * std::fabs(centreX_ / std::cos(A)));
    } else if (A < 3 * Pi / 4) {
        ey = h / 2;
        ex = std::trunc(std::cos(A) * std::fabs(centreY_ / std::sin(A)));
    } else if (A < 5 * Pi / 4) {
        ex = (-w) / 2;
        ey = std::trunc(std::sin(A) * std::fabs(centreX_ / std::cos(A)));
    } else {
        ey = (-h) / 2;
        ex = std::trunc(std::cos(A) * std::fabs(centreY_ / std::sin(A)));
    }
    return QPoint(SaturateCoord(ex), SaturateCoord(ey));
}

TDrawingEngine::TGuides TDrawingEngine::MirrorGuides() const {
    TGuides guides;
    if (!settings_.Guides.ShowMirrors) return guides;
    const int w = canvas_->Width(), h = canvas_->Height();
    const auto line = [&guides](long double x0, long double y0, long double x1, long double y1) {
        guides.Lines.push_back({QPoint(SaturateCoord(x0), SaturateCoord(y0)),
                                QPoint(SaturateCoord(x1), SaturateCoord(y1))});
    };
    if (fan_.MirrorCount == 0) {
        guides.Width = 1;
        guides.Color = clBlack;
        line(0, h / 2, w, h / 2);
        line(w / 2, 0, w / 2, h);
        return guides;
    }
    guides.Width = 4;
    guides.Color = clGray;
    double a = fan_.FirstMirrorAngle;
    for (std::int32_t i = 0; i < fan_.MirrorCount; ++i) {
        const QPoint d = RayEnd(a, w, h);
        line(centreX_, centreY_, (long double)centreX_ + d.x(), (long double)centreY_ - d.y());
        a = double(a + (long double)fan_.MirrorStep);
        if (a > 2 * Pi) a = double(a - 2 * Pi);
    }
    return guides;
}

void TDrawingEngine::DrawMirrors() {
    const TGuides guides = MirrorGuides();
    if (guides.Lines.empty()) return;
    DrawLines(guides.Lines, guides.Width, guides.Color);
}

// ---- resizing ----

void TDrawingEngine::CanvasResized(int w, int h) {
    const int w0 = canvas_->Width(), h0 = canvas_->Height();
    w = std::max(w, 1);
    h = std::max(h, 1);
    // First, so that a canvas that cannot be had leaves everything as it was. The redraw below
    // paints every pixel.
    canvas_->SetSizeToRepaint(w, h);
    centreX_ = w / 2;
    centreY_ = h / 2;
    // From a zero-size canvas there is no scale to apply; the offsets stay.
    if (w0 > 0 && h0 > 0 && (w != w0 || h != h0))
        ScaleStrokes(double((long double)w / w0), double((long double)h / h0));
    RedrawAll();
}

void TDrawingEngine::ScaleStrokes(double sx, double sy) {
    std::vector<std::span<TOffset>> chunks;
    for (TSegments& stroke : strokes_)
        for (std::size_t c = 0; c < stroke.Points.ChunkCount(); ++c)
            chunks.push_back(stroke.Points.Chunk(c));
    pool_->Run(
        chunks.size(), [&](std::size_t i) { ScaleOffsets(chunks[i], sx, sy); }, redrawThreads_);
}

} // namespace skrivel

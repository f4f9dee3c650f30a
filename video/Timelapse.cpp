// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "video/Timelapse.h"

#include "drawing/TDrawingDocument.h"
#include "drawing/TReplay.h"
#include "output/SaveReplacing.h"
#include "video/TVideoEncoder.h"

#include <QCoreApplication>

#include <algorithm>

namespace skrivel {

namespace {

// Turns a drawing's replay into a time-lapse video file. The options are first checked against the
// file name and the drawing, and the first problem found comes back as a message for the user.
// WriteTimelapse runs the same check itself and throws that message, so it can be called without
// asking first. It then pulls frames from the replay one at a time and hands each to the encoder,
// which writes to the device that SaveReplacing supplies.
bool HasStrokes(const TDrawingDocument& doc) {
    // A stroke of a single point does not count, but one fill is enough.
    return std::any_of(doc.Strokes.begin(), doc.Strokes.end(),
                       [](const TStrokeRecord& s) { return s.Points.size() > 1; }) ||
           !doc.Fills.empty();
}

} // namespace

QSize TimelapseSize(const QString& fileName, const TDrawingDocument& doc,
                    const TTimelapseOptions& options) {
    // A size asked for is returned unrounded, so that TimelapseProblem can refuse it rather than
    // change it silently.
    if (options.Size) return *options.Size;
    QSize size(doc.Width, doc.Height);
    const std::optional<TVideoFormat> format = VideoFormatOfName(fileName);
    // The drawing's own canvas, a pixel smaller where the format needs even sides.
    if (format && NeedsEvenSize(*format) && size.width() > 1 && size.height() > 1)
        size = QSize(size.width() & ~1, size.height() & ~1);
    return size;
}

QString TimelapseProblem(const QString& fileName, const TDrawingDocument& doc,
                         const TTimelapseOptions& options) {
    const std::optional<TVideoFormat> format = VideoFormatOfName(fileName);
    // Must come first, as the check for even sides below dereferences format.
    if (!format)
        return QCoreApplication::translate(
                   "skrivel::Timelapse",
                   "Cannot make a time-lapse video %1: the name must end in .mp4, .webm or .webp")
            .arg(fileName);
    const QSize size = TimelapseSize(fileName, doc, options);
    const auto inRange = [](int side) {
        return side >= kTimelapseMinSide && side <= kTimelapseMaxSide;
    };
    if (!inRange(size.width()) || !inRange(size.height()))
        return QCoreApplication::translate(
                   "skrivel::Timelapse",
                   "The video size %1 x %2 is out of range: %3 to %4 pixels a side")
            .arg(size.width())
            .arg(size.height())
            .arg(kTimelapseMinSide)
            .arg(kTimelapseMaxSide);
    // Concerns mainly sizes asked for, since the canvas was rounded: 801 x 600 is stopped here for
    // .mp4 but not for .webp.
    if (NeedsEvenSize(*format) && (size.width() % 2 || size.height() % 2))
        return QCoreApplication::translate(
                   "skrivel::Timelapse",
                   "The video size %1 x %2 must be even in width and height for .mp4 and .webm")
            .arg(size.width())
            .arg(size.height());
    if (options.LengthSeconds < kTimelapseMinLength || options.LengthSeconds > kTimelapseMaxLength)
        return QCoreApplication::translate(
                   "skrivel::Timelapse", "The video length %1 s is out of range: %2 to %3 seconds")
            .arg(options.LengthSeconds)
            .arg(kTimelapseMinLength)
            .arg(kTimelapseMaxLength);
    if (options.FramesPerSecond < kTimelapseMinFps || options.FramesPerSecond > kTimelapseMaxFps)
        return QCoreApplication::translate(
                   "skrivel::Timelapse",
                   "The frame rate %1 is out of range: %2 to %3 frames a second")
            .arg(options.FramesPerSecond)
            .arg(kTimelapseMinFps)
            .arg(kTimelapseMaxFps);
    if (!HasStrokes(doc))
        return QCoreApplication::translate(
            "skrivel::Timelapse", "The drawing has no strokes to make a time-lapse video of");
    return {};
}

void WriteTimelapse(const QString& fileName, const TDrawingDocument& doc,
                    const TTimelapseOptions& options,
                    const std::function<bool(int done, int total)>& progress) {
    // An empty problem also means that the name has a known format, which the dereference of
    // VideoFormatOfName below relies on.
    if (const QString problem = TimelapseProblem(fileName, doc, options); !problem.isEmpty())
        throw Exception(problem);
    const QSize size = TimelapseSize(fileName, doc, options);
    TReplayTiming timing;
    timing.LengthSeconds = options.LengthSeconds;
    timing.FramesPerSecond = options.FramesPerSecond;
    TReplay replay(doc, size, timing);
    const TVideoSettings settings{*VideoFormatOfName(fileName), size.width(), size.height(),
                                  options.FramesPerSecond};
    SaveReplacing(fileName, [&](QIODevice& device) {
        TVideoEncoder encoder(device, settings);
        while (replay.NextFrame()) {
            encoder.AddFrame(replay.Image());
            // Asked after the frame has gone to the encoder. A false answer leaves by exception,
            // so Finish is not reached; an empty progress function means no reports and no
            // cancelling.
            if (progress && !progress(replay.FramesDone(), replay.FrameCount()))
                throw ETimelapseCancelled();
        }
        // Must be called explicitly, because the encoder's destructor does not write the end of
        // the file.
        encoder.Finish();
    });
}

} // namespace skrivel

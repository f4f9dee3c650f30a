// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Exceptions.h"

#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace skrivel {

struct TDrawingDocument;

// What a time-lapse video is made with.
struct TTimelapseOptions {
    // The canvas the drawing is rebuilt on; none for the drawing's own (made even for the
    // formats that need it).
    std::optional<QSize> Size;
    int LengthSeconds = 30;
    int FramesPerSecond = 30;
};

inline constexpr int kTimelapseMinSide = 16;
inline constexpr int kTimelapseMaxSide = 4096;
inline constexpr int kTimelapseMinLength = 3;
inline constexpr int kTimelapseMaxLength = 3600;
inline constexpr int kTimelapseMinFps = 1;
inline constexpr int kTimelapseMaxFps = 60;

// The user stopped the encoding; nothing was written.
class ETimelapseCancelled : public Exception {
public:
    ETimelapseCancelled() : Exception(QStringLiteral("The time-lapse video was cancelled")) {}
};

// What is wrong with making this video of the drawing (a size, length or frame rate out of
// range, a name of no video type, a drawing with no strokes), as a message; empty when
// nothing is.
QString TimelapseProblem(const QString& fileName, const TDrawingDocument& doc,
                         const TTimelapseOptions& options);

// The canvas size the video has.
QSize TimelapseSize(const QString& fileName, const TDrawingDocument& doc,
                    const TTimelapseOptions& options);

// Writes a video of the drawing being made to the file, by its extension (.mp4, .webm, .webp),
// through the safe replace: a failure or a cancel leaves the old file, or none, as it was.
// `progress` hears of each frame made (done, total) and cancels by returning false. Throws
// Exception with TimelapseProblem's message, ETimelapseCancelled, and whatever a save throws.
void WriteTimelapse(const QString& fileName, const TDrawingDocument& doc,
                    const TTimelapseOptions& options,
                    const std::function<bool(int done, int total)>& progress = {});

} // namespace skrivel

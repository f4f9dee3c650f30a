// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace skrivel {

// What the command line asks for.
struct TCommandLine {
    enum class TAction { Window, Help, Version, Export, Timelapse, Error };
    // --thumbnail N DRAWING OUT: a PNG of the drawing fitted into N x N whatever OUT's name, as
    // a file manager's thumbnailer asks for it.
    bool Thumbnail = false;
    TAction Action = TAction::Window;
    // The drawing to open in the window, or to export.
    QString Drawing;
    // Export: where, and at what canvas size; no size for the drawing's own.
    QString Output;
    std::optional<QSize> Size;
    // --size N: the drawing's shape fitted into N x N, as a file manager's preview asks.
    int FitInto = 0;
    // Timelapse: the video's length in seconds and frames a second (--length, --fps).
    int Length = 30;
    int Fps = 30;
    // For Error: what is wrong.
    QString Error;
};

// An export at the drawing's own canvas size larger than this many pixels needs a --size.
inline constexpr std::int64_t kExportMaxPixels = 100'000'000;
// Pixels an export's fills may flood in all, each fill counted as the whole canvas: a file of
// very many fills is refused rather than worked on for hours.
inline constexpr std::uint64_t kExportMaxFillPixels = 1'000'000'000'000;
// A thumbnail reads no file larger than this, and draws what fits in about 2 s of one core and
// well under 256 MB: so many lines, so much painted.
inline constexpr std::int64_t kThumbnailMaxFileBytes = std::int64_t(64) << 20;
inline constexpr std::uint64_t kThumbnailMaxLines = 10'000'000;
inline constexpr std::uint64_t kThumbnailMaxWork = 1'000'000'000'000;

// The arguments after the program's name (Qt's own options already taken out).
TCommandLine ParseCommandLine(const QStringList& arguments);

// True when the arguments ask for something that needs no window, so no display either.
bool WantsNoWindow(int argc, char** argv);

// Whether Qt has a display to open the window on: a platform named on the command line or in
// QT_QPA_PLATFORM, or an X or Wayland display in the environment. Without one Qt aborts.
bool HasDisplay(int argc, char** argv);
// Says on standard error that there is no display and how to export without one; returns the
// exit code.
int ReportNoDisplay();

// Runs --help, --version and --export: prints to standard output, or the error to standard
// error; returns the exit code.
int RunWithoutWindow(const TCommandLine& command);

QString UsageText();

// Writes a time-lapse video of the drawing in `drawing` being made to `output` (.mp4, .webm or
// .webp), rebuilt at that canvas size as ExportDrawing rebuilds it; `progress` hears of each
// frame. Throws as ExportDrawing does.
void ExportTimelapse(const QString& drawing, const QString& output, std::optional<QSize> size,
                     int fitInto, int length, int fps,
                     const std::function<void(int done, int total)>& progress = {});

// Writes the drawing in `drawing` rebuilt at that canvas size (its own when none) to `output`,
// as a PNG, BMP or SVG by its extension, the pen widths scaled with the picture. Throws
// EDrawingFileError when the drawing cannot be read, Exception with the reason otherwise.
void ExportDrawing(const QString& drawing, const QString& output, std::optional<QSize> size,
                   int fitInto = 0, bool alwaysPng = false);

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QIODevice;
class QImage;

namespace skrivel {

// The kinds of video a time-lapse is written as, by the file's extension.
enum class TVideoFormat { Mp4, WebM, WebP };

// .mp4 (H.264), .webm (VP9) or .webp (animated, lossless), any case.
std::optional<TVideoFormat> VideoFormatOfName(const QString& fileName);

struct TVideoSettings {
    TVideoFormat Format = TVideoFormat::Mp4;
    int Width = 0;
    int Height = 0;
    int FramesPerSecond = 30;
};

// Whether the format needs an even width and height (its colour is kept at half resolution).
bool NeedsEvenSize(TVideoFormat format);

// The encoder's settings as the ffmpeg program's options for the same encoding of raw
// Format_RGB32 frames, for the benchmark's baseline: what goes after the input.
QStringList EncoderProgramOptions(const TVideoSettings& settings);

// Encodes frames into a video written on a device that can seek (a file). Errors throw
// EWriteError ("Stream write error") when the device takes less than it is given, Exception
// with the encoder's reason otherwise.
class TVideoEncoder {
public:
    TVideoEncoder(QIODevice& device, const TVideoSettings& settings);
    ~TVideoEncoder();
    TVideoEncoder(const TVideoEncoder&) = delete;
    TVideoEncoder& operator=(const TVideoEncoder&) = delete;

    // The next frame, Format_RGB32 (or ARGB32) of the settings' size.
    void AddFrame(const QImage& frame);
    // Writes what the encoder still holds and the file's end.
    void Finish();

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

} // namespace skrivel

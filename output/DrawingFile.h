// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Exceptions.h"
#include "drawing/TDrawingDocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

class QIODevice;

namespace skrivel {

class TDrawingEngine;

// A drawing file could not be read: "Cannot open drawing <file>: <what is wrong>". The reader
// throws it, changing nothing, for a file that is cut short, damaged, hostile, made by a newer
// version or not a drawing at all.
class EDrawingFileError : public Exception {
public:
    using Exception::Exception;
};

// The drawing file, version 2 (docs/drawing-file.md): a magic number, the version, then
// sections, each a tag, a length, the payload and a CRC-32; all little-endian.
inline constexpr char kDrawingMagic[] = "\x89SKRIVEL\r\n\x1A\n";
inline constexpr int kDrawingMagicSize = 12;
inline constexpr std::uint32_t kDrawingVersion = 2;
// The largest canvas side a file may give: far above any screen, and the picture it implies
// stays within what a canvas bitmap can be.
inline constexpr std::int32_t kDrawingMaxSide = 32767;
// The largest picture a file may hold, in pixels (1 GiB as a canvas): its runs compress a flat
// picture a thousandfold, so the file's size alone would not bound it. A larger canvas is saved
// without its picture.
inline constexpr std::int64_t kDrawingMaxPicturePixels = std::int64_t(1) << 28;

// Saves the drawing, creating the file or replacing an existing one through a safe replace
// (TSafeReplace): a failure leaves the old file as it was. Throws EFCreateError when the file
// cannot be created, EWriteError when the writing fails part-way. A mode (such as 0600) gives
// the file exactly those permission bits, whatever the umask or the old file had.
void SaveDrawingToFile(const QString& fileName, const TDrawingDocument& doc, int mode = -1);
// The engine's drawing, byte for byte as its Document() would be saved, but encoded straight
// from its strokes: a large drawing is not copied first.
void SaveDrawingToFile(const QString& fileName, const TDrawingEngine& engine);

// Reads a drawing file, a regular file only and no more of it than its size when opened.
// Throws EDrawingFileError ("Cannot open drawing <file>: <reason>"). withPicture false leaves
// the picture section undecoded (checked as the others are), for a reader that never uses it.
TDrawingDocument LoadDrawingFromFile(const QString& fileName, bool withPicture = true);

// The file's bytes, written to an open device in pieces of about a megabyte; throws EWriteError
// when the device takes less than all of a piece.
void WriteDrawing(QIODevice& device, const TDrawingDocument& doc);
QByteArray EncodeDrawing(const TDrawingDocument& doc);
QByteArray EncodeDrawing(const TDrawingEngine& engine);

// Reads the bytes of a drawing file. Throws EDrawingFileError with the reason alone. Nothing is
// allocated beyond what the bytes back: every count is checked against the bytes left before
// anything is reserved for it. checkSums false skips the checksums, so that a fuzzer reaches
// the parsing behind them.
TDrawingDocument DecodeDrawing(QByteArrayView bytes, bool checkSums = true,
                               bool withPicture = true);

// True when the bytes begin as a drawing file does.
bool LooksLikeDrawing(QByteArrayView bytes);

} // namespace skrivel

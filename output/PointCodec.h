// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawingDocument.h"
#include "output/DrawingFormat.h"
#include "raster/TColor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace skrivel {

class TSectionReader;

// A stroke as the writer takes it: its points in one piece (a document's) or in the engine's
// chunks, which are then encoded where they lie instead of being copied together first.
struct TStrokeSource {
    TColor Color = 0;
    std::int32_t PenWidth = 0;
    std::size_t Count = 0;
    std::vector<std::span<const TOffset>> Pieces;
    TSymmetry Symmetry = {};
    // Its times (a document's, or made from the engine's); none when the stroke keeps none.
    std::shared_ptr<const TPointTimes> Times;
};

// Encoded bytes (one stroke's points, or a band of the picture's rows) with their checksum.
struct TEncodedPoints {
    char* Data = nullptr;
    std::size_t Size = 0;
    unsigned long Crc = 0;
    std::uint8_t Encoding = kWholeDeltas;
};

// The most bytes the stroke's points can take encoded, with the slack the encoders write past
// the last.
std::size_t MostEncodedBytes(const TStrokeSource& stroke);

// Into e.Data, which has room for MostEncodedBytes: whole-pixel steps where every offset is a
// whole pixel, the XORed doubles otherwise; the encoding, size and checksum go to e.
void EncodePoints(const TStrokeSource& stroke, TEncodedPoints& e);

// Decodes one stroke's points from exactly their bytes. Throws EDrawingFileError for points out
// of range, not finite, stored in an unknown way, or bytes that do not add up.
void DecodePoints(TSectionReader r, std::uint8_t encoding, std::uint32_t points, TPointList& out);

} // namespace skrivel

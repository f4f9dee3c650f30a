// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The drawing file's layout beyond what DrawingFile.h shows: the sections' tags, the sizes of
// their fixed parts and the limits a reader holds a file to (docs/drawing-file.md).
namespace skrivel {

static_assert(std::endian::native == std::endian::little, "the file is written as memory holds it");

// Section tags. A tag whose first letter is lower case may be skipped by a reader that does not
// know it; any other unknown tag needs a newer reader.
inline constexpr char kHead[4] = {'H', 'E', 'A', 'D'};
inline constexpr char kStrokes[4] = {'S', 'T', 'R', 'K'};
inline constexpr char kPicture[4] = {'P', 'I', 'C', 'T'};
// Each stroke's symmetry, and the fills (from version 2).
inline constexpr char kSymmetries[4] = {'S', 'Y', 'M', 'M'};
inline constexpr char kFills[4] = {'F', 'I', 'L', 'L'};
// The pattern settings of the header, each stroke and each fill: only in a drawing that ever
// used a pattern.
inline constexpr char kPatterns[4] = {'P', 'A', 'T', 'N'};
// The symmetry centres, once one has been moved off the canvas centre.
inline constexpr char kCentres[4] = {'C', 'N', 'T', 'R'};
inline constexpr char kEnd[4] = {'E', 'N', 'D', ' '};
// When each stroke, point and fill was made: optional, so older readers skip it.
inline constexpr char kTimes[4] = {'t', 'i', 'm', 'e'};

// A section: its tag, its payload's length (8 bytes), the payload, then the CRC-32 of the tag
// and the payload.
inline constexpr std::size_t kSectionHeaderSize = 12;

inline constexpr std::size_t kHeadSize = 67;
// Version 2 adds the two switches: keep as drawn, mirror fills.
inline constexpr std::size_t kHeadSize2 = 69;
// Rotation degrees, times, active; the fan's first angle, step, count; kaleidoscope active.
inline constexpr std::size_t kSymmetrySize = 30;
// Active, group, angle, cell size, second length.
inline constexpr std::size_t kPatternSize = 7;
inline constexpr std::int32_t kMinPatternCell = 8;
inline constexpr std::int32_t kMaxPatternCell = 2000;
// The click's x and y, the colour, the strokes before it, mirrored, then its symmetry.
inline constexpr std::size_t kFillSize = 25 + kSymmetrySize;
// Colour, width, point count, encoding, the points' byte count.
inline constexpr std::size_t kStrokeHeaderSize = 21;
// The point encodings of a stroke.
inline constexpr std::uint8_t kWholeDeltas = 0; // whole-pixel offsets: zigzag varint steps
inline constexpr std::uint8_t kRawDoubles = 1;  // any offsets: two doubles a point
// Any offsets: each double's bits XORed with the previous point's, so that the sign, exponent
// and top of the mantissa, which neighbours share, drop out; a byte with the lengths of the
// two, then their low bytes.
inline constexpr std::uint8_t kXorDoubles = 2;
inline constexpr std::int32_t kMaxPenWidth = 100;
// A symmetry centre's offset from the canvas centre, either way: it lies on a canvas.
inline constexpr double kMaxCentreOffset = 65536;
inline constexpr std::int32_t kMaxMirrors = 360;

inline bool TagIs(const unsigned char* tag, const char (&name)[4]) {
    return std::memcmp(tag, name, 4) == 0;
}

} // namespace skrivel

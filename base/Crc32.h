// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace skrivel {

// zlib's CRC-32 (crc32_z) continued over n bytes from crc: folded by carry-less multiplication
// where the processor has it (a check at run time), the rest by zlib. Same value either way.
unsigned long Crc32(unsigned long crc, const unsigned char* p, std::size_t n);

} // namespace skrivel

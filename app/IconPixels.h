// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

namespace skrivel {

// One size of the program's built-in icon: Side x Side pixels of straight 32-bit ARGB, in the
// byte order of the machine's 32-bit words, rows without padding.
struct TIconPixels {
    int Side;
    const unsigned char* Argb;
};

// Every size the icon was rendered in, smallest first; made by the build from the bitmaps.
std::span<const TIconPixels> BuiltInIconPixels();

} // namespace skrivel

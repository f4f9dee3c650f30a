// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testkit/core/Names.h"

namespace skrivel {

std::string Signed(std::int64_t v) {
    // Appended rather than prefixed: g++ 12 at -O3 warns falsely about a prefixed literal.
    std::string name = v < 0 ? "m" : "";
    return name += std::to_string(v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v));
}

} // namespace skrivel

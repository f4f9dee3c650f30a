// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace skrivel {

// A number as part of a test name, which may hold only letters, digits and underscores: -12
// is "m12".
std::string Signed(std::int64_t v);

} // namespace skrivel

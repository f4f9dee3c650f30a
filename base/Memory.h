// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace skrivel {

// Hands the memory that the allocator holds free back to the system. Freed point stores sit in
// the allocator's heaps, and it keeps freed pages for itself unless asked: after Undo, Clear or
// opening a drawing the process would otherwise keep its largest size.
void ReturnFreedMemory();

// Freeing this much or more is worth the walk over the heaps that giving it back costs.
inline constexpr std::size_t kWorthReturning = std::size_t(1) << 20;

} // namespace skrivel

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

// The allocator's settings for this program, made by main (and by the test and benchmark
// programs, which measure the same allocator) before any other thread starts: the allocator
// reads them once, when it first makes another heap. Without a bound every thread gets a heap
// of its own, each reserving address space and keeping freed memory apart; the worker pool's
// pieces allocate little, and a few heaps serve them.
void SetAllocatorBounds();

// Memory to give back with std::free, null when there is none. From 2 MB up it lies on huge pages
// where the system gives them.
void* AllocateOnHugePages(std::size_t bytes);

// Address space held back, never touched, for when the rest runs out: it costs address space,
// which is what a limit counts, and no memory. One for the process; keeping it again while it is
// held does nothing.
void KeepAddressReserve(std::size_t bytes);
// Gives the reserve back, just before what needs it.
void ReleaseAddressReserve();
bool HoldsAddressReserve();

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <sys/mman.h>

#include <cstdlib>

namespace skrivel {

namespace {
// Adjusts the C allocator and holds at most one block of reserved address space, with a null
// gReserve meaning that none is held.
void* gReserve = nullptr;
std::size_t gReserveBytes = 0;
} // namespace

void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void* AllocateOnHugePages(std::size_t bytes) {
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    if (bytes < kHugePage) return std::malloc(bytes);
    // aligned_alloc wants a multiple of the alignment: 3 MiB becomes 4 MiB.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* data = std::aligned_alloc(kHugePage, rounded);
#ifdef MADV_HUGEPAGE
    // Only a hint, so its result is ignored and the block is usable either way.
    if (data) madvise(data, rounded, MADV_HUGEPAGE);
#endif
    return data;
}

void SetAllocatorBounds() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 4);
#endif
}

// The pages are never touched here, so the block takes up address space but hardly any memory. A
// second call keeps the first block, whatever size it asks for.
void KeepAddressReserve(std::size_t bytes) {
    if (gReserve) return;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return;
    gReserve = p;
    gReserveBytes = bytes;
}

void ReleaseAddressReserve() {
    if (!gReserve) return;
    munmap(gReserve, gReserveBytes);
    gReserve = nullptr;
}

bool HoldsAddressReserve() {
    return gReserve != nullptr;
}

} // namespace skrivel

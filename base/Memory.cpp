// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <sys/mman.h>

namespace skrivel {

namespace {
void* gReserve = nullptr;
std::size_t gReserveBytes = 0;
} // namespace

void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void SetAllocatorBounds() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 4);
#endif
}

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

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/TMappedArena.h"

#include <sys/mman.h>

#include <cstdint>

namespace skrivel {

namespace {

// Maps memory in whole huge-page units and cuts it by moving one atomic offset forward. Make fixes
// address and size for the arena's life; Reset and Release only set the offset back to zero, so
// pieces cut earlier would then overlap new ones.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kAlign = 64;

std::size_t RoundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

} // namespace

std::shared_ptr<TMappedArena> TMappedArena::Make(std::size_t bytes, bool hugePages) {
    // The upper bound keeps the rounding and the extra huge page from overflowing.
    if (bytes == 0 || bytes > (std::size_t(1) << 46)) throw std::bad_alloc();
    const std::size_t size = RoundUp(bytes, kHugePage);
    // Mapped a huge page larger and cut to a huge page's boundary: the system gives huge pages
    // only to whole aligned ones.
    void* raw =
        mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    auto* base = static_cast<std::byte*>(raw);
    auto* data =
        reinterpret_cast<std::byte*>(RoundUp(reinterpret_cast<std::uintptr_t>(base), kHugePage));
    if (data > base) munmap(base, std::size_t(data - base));
    // For 2 MB mapped at 3 MB, the mapping ends at 7 MB and data starts at 4 MB: 1 MB goes in
    // front and 1 MB behind.
    const std::size_t after = std::size_t(base + size + kHugePage - (data + size));
    if (after > 0) munmap(data + size, after);
#ifdef MADV_HUGEPAGE
    madvise(data, size, hugePages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
#endif
    return std::shared_ptr<TMappedArena>(new TMappedArena(data, size));
}

TMappedArena::~TMappedArena() {
    munmap(data_, size_);
}

void TMappedArena::Release() {
    madvise(data_, size_, MADV_DONTNEED);
    Reset();
}

void* TMappedArena::Take(std::size_t bytes) {
    const std::size_t need = RoundUp(bytes, kAlign);
    std::size_t at = used_.load(std::memory_order_relaxed);
    do {
        // The offset never passes size_, so this subtraction cannot wrap. A failed exchange
        // reloads the offset, and the room is checked again.
        if (need > size_ - at) return nullptr;
    } while (!used_.compare_exchange_weak(at, at + need, std::memory_order_relaxed));
    return data_ + at;
}

} // namespace skrivel

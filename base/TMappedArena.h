// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace skrivel {

// One mapping of the system's memory that many arrays are cut from, on huge pages where the
// system has them, given back at once when the last array cut from it goes. Filling a drawing
// read from a file page by page, and then unmapping it stroke by stroke, costs the kernel more
// than reading the file: a few hundred huge pages instead of tens of thousands of small ones.
class TMappedArena {
public:
    // Throws std::bad_alloc when the system has no room. Without huge pages, only the pages
    // written to are ever given memory.
    static std::shared_ptr<TMappedArena> Make(std::size_t bytes, bool hugePages = true);
    ~TMappedArena();
    TMappedArena(const TMappedArena&) = delete;
    TMappedArena& operator=(const TMappedArena&) = delete;

    // The next bytes, aligned to 64; null once the arena is used up. Safe from any thread.
    void* Take(std::size_t bytes);
    bool Holds(const void* p) const {
        return static_cast<const std::byte*>(p) >= data_ &&
               static_cast<const std::byte*>(p) < data_ + size_;
    }
    std::size_t Size() const { return size_; }

    // For room that is used over and over, once nothing cut from it is in use any more: it is
    // cut again from the start.
    void Reset() { used_.store(0, std::memory_order_relaxed); }
    // Gives the pages back to the system at once and starts afresh; the mapping stays, so that
    // using it again costs faults but no new mapping. What they held is lost.
    void Release();

private:
    TMappedArena(std::byte* data, std::size_t size) : data_(data), size_(size) {}
    std::byte* data_;
    std::size_t size_;
    std::atomic<std::size_t> used_{0};
};

// An allocator that cuts from an arena while it has room and takes the heap otherwise; without
// an arena it is the heap's. Copies of a container go to the heap, so that an arena is held
// only by the arrays first cut from it (and those they are moved into).
template <typename T> class TArenaAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using propagate_on_container_copy_assignment = std::false_type;

    TArenaAllocator() noexcept = default;
    explicit TArenaAllocator(std::shared_ptr<TMappedArena> arena) noexcept
        : arena_(std::move(arena)) {}
    template <typename U>
    TArenaAllocator(const TArenaAllocator<U>& other) noexcept : arena_(other.Arena()) {}

    TArenaAllocator select_on_container_copy_construction() const { return {}; }

    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= 64);
        if (arena_ && n <= arena_->Size() / sizeof(T))
            if (void* p = arena_->Take(n * sizeof(T))) return static_cast<T*>(p);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        // What was cut from the arena goes back with the whole of it.
        if (arena_ && arena_->Holds(p)) return;
        std::allocator<T>().deallocate(p, n);
    }

    const std::shared_ptr<TMappedArena>& Arena() const noexcept { return arena_; }
    template <typename U>
    friend bool operator==(const TArenaAllocator& a, const TArenaAllocator<U>& b) noexcept {
        return a.Arena() == b.Arena();
    }

private:
    std::shared_ptr<TMappedArena> arena_;
};

} // namespace skrivel

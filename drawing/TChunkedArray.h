// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

namespace skrivel {

// A growable array kept in chunks: appending never moves what is stored, so a long stroke is
// not copied as it grows and no single append pays for more than one new chunk. The chunks
// start small and double up to ChunkSize (16, 16, 32, ... ChunkSize / 2, then ChunkSize each),
// so that a short array holds little more than its elements; Trim gives back the unused end of
// the last chunk in place. Clearing gives the memory back.
template <typename T, std::size_t ChunkSize = 4096> class TChunkedArray {
    static_assert((ChunkSize & (ChunkSize - 1)) == 0, "chunk size is a power of two");
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "elements live in raw memory");
    static constexpr std::size_t kFirst = 16;
    static_assert(ChunkSize >= 2 * kFirst);
    static constexpr int kShift = std::countr_zero(ChunkSize);
    // Chunks before the first of full size: 16, 16, 32, ... ChunkSize / 2.
    static constexpr std::size_t kSmallChunks = std::size_t(kShift - std::countr_zero(kFirst)) + 1;

public:
    static constexpr std::size_t kChunkSize = ChunkSize;

    TChunkedArray() = default;
    TChunkedArray(TChunkedArray&&) noexcept = default;
    TChunkedArray& operator=(TChunkedArray&&) noexcept = default;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    T& operator[](std::size_t i) {
        const TPlace p = PlaceOf(i);
        return chunks_[p.Chunk].get()[p.Offset];
    }
    const T& operator[](std::size_t i) const {
        const TPlace p = PlaceOf(i);
        return chunks_[p.Chunk].get()[p.Offset];
    }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }

    void push_back(const T& value) {
        if (trimmed_ && size_ == capacity_) Untrim();
        if (size_ == capacity_) AddChunk();
        (*this)[size_++] = value;
    }

    // Appends the values in order, copying as much at a time as the last chunk has room for.
    void Append(std::span<const T> values) {
        while (!values.empty()) {
            if (size_ == capacity_) {
                push_back(values.front());
                values = values.subspan(1);
                continue;
            }
            // The chunks fill in order: all the room there is lies in the last one.
            const TPlace at = PlaceOf(size_);
            const std::size_t n = std::min(capacity_ - size_, values.size());
            std::memcpy(chunks_[at.Chunk].get() + at.Offset, values.data(), n * sizeof(T));
            size_ += n;
            values = values.subspan(n);
        }
    }

    // Appends the values, which lie in memory that `owner` keeps: every chunk of this array
    // that they fill whole, and the last they reach, is made of them where they lie, without
    // a copy (the room that chunk lacks comes when it grows again); the rest is copied. For
    // points read in bulk, whose room goes back as a whole with its owner.
    void AppendInPlace(std::span<T> values, std::shared_ptr<const void> owner) {
        if (values.empty()) return;
        // The room left in the last chunk is filled as usual.
        if (trimmed_ && size_ == capacity_) Untrim();
        if (size_ < capacity_) {
            const std::size_t n = std::min(capacity_ - size_, values.size());
            Append(values.first(n));
            values = values.subspan(n);
        }
        if (values.empty()) return;
        if (holders_.empty() || holders_.back() != owner) holders_.push_back(std::move(owner));
        while (!values.empty()) {
            const std::size_t room = CapacityOf(chunks_.size());
            const std::size_t n = std::min(room, values.size());
            chunks_.reserve(chunks_.size() + 1);
            chunks_.emplace_back(values.data(), TFree{false});
            capacity_ += n;
            size_ += n;
            if (n < room) trimmed_ = n;
            values = values.subspan(n);
        }
    }

    // Makes room for n elements in all and counts them stored, those beyond the old size not
    // yet set: for filling through Write, on other threads if need be, where the room must
    // come from this thread's allocator.
    void ResizeForWriting(std::size_t n) {
        if (trimmed_ && n > capacity_) Untrim();
        while (capacity_ < n)
            AddChunk();
        size_ = std::max(size_, n);
    }

    // Sets the elements from `at` on to the values, which lie within the size. Writes into
    // disjoint ranges may run on several threads at once.
    void Write(std::size_t at, std::span<const T> values) {
        while (!values.empty()) {
            const TPlace p = PlaceOf(at);
            const std::size_t n = std::min(CapacityOf(p.Chunk) - p.Offset, values.size());
            std::memcpy(chunks_[p.Chunk].get() + p.Offset, values.data(), n * sizeof(T));
            at += n;
            values = values.subspan(n);
        }
    }

    // Gives back what the last chunk does not use, without moving it, and the spare room of the
    // chunk list: for an array that is done growing. (It may grow again, but the first
    // push_back that needs room then may move the last chunk.)
    void Trim() {
        if (chunks_.empty()) return;
        const std::size_t last = chunks_.size() - 1;
        const std::size_t used = size_ - StartOf(last);
        const std::size_t room = CapacityOf(last);
        if (used < room && chunks_[last].get_deleter().Owned) {
            // Shrinking a block in place: the allocator splits it and keeps its address.
            void* same = std::realloc(chunks_[last].get(), used * sizeof(T));
            if (same == chunks_[last].get()) {
                capacity_ -= room - used;
                trimmed_ = used;
            } else if (same) {
                // Not done in place after all: there is no undoing it, so keep what was given.
                chunks_[last].release();
                chunks_[last].reset(static_cast<T*>(same));
                capacity_ -= room - used;
                trimmed_ = used;
            }
        }
        chunks_.shrink_to_fit();
    }

    void clear() {
        chunks_.clear();
        chunks_.shrink_to_fit();
        holders_.clear();
        holders_.shrink_to_fit();
        size_ = capacity_ = 0;
        trimmed_ = 0;
    }

    // The stored elements chunk by chunk, for work over all of them.
    std::size_t ChunkCount() const { return chunks_.size(); }
    std::span<T> Chunk(std::size_t c) {
        return {chunks_[c].get(), std::min(CapacityOf(c), size_ - StartOf(c))};
    }
    std::span<const T> Chunk(std::size_t c) const {
        return {chunks_[c].get(), std::min(CapacityOf(c), size_ - StartOf(c))};
    }

    // Bytes held, for memory accounting.
    std::size_t AllocatedBytes() const {
        return capacity_ * sizeof(T) + chunks_.capacity() * sizeof(void*);
    }

private:
    struct TFree {
        // False for a chunk that lies in memory a holder keeps.
        bool Owned = true;
        void operator()(T* p) const {
            if (Owned) std::free(p);
        }
    };
    struct TPlace {
        std::size_t Chunk, Offset;
    };

    // The next chunk, of the room its place gives.
    void AddChunk() {
        const std::size_t n = CapacityOf(chunks_.size());
        chunks_.reserve(chunks_.size() + 1);
        T* chunk = static_cast<T*>(std::malloc(n * sizeof(T)));
        if (!chunk) throw std::bad_alloc();
        chunks_.emplace_back(chunk);
        capacity_ += n;
    }

    void Untrim() {
        const std::size_t last = chunks_.size() - 1;
        const std::size_t room = trimmed_;
        trimmed_ = 0;
        if (!chunks_[last].get_deleter().Owned) {
            // Memory a holder keeps cannot grow: the chunk becomes one of its own.
            T* own = static_cast<T*>(std::malloc(CapacityOf(last) * sizeof(T)));
            if (!own) {
                trimmed_ = room;
                throw std::bad_alloc();
            }
            std::memcpy(own, chunks_[last].get(), room * sizeof(T));
            chunks_[last] = std::unique_ptr<T[], TFree>(own);
            capacity_ += CapacityOf(last) - room;
            return;
        }
        void* grown = std::realloc(chunks_[last].get(), CapacityOf(last) * sizeof(T));
        if (!grown) {
            trimmed_ = room;
            throw std::bad_alloc();
        }
        chunks_[last].release();
        chunks_[last].reset(static_cast<T*>(grown));
        capacity_ += CapacityOf(last) - room;
    }

    static TPlace PlaceOf(std::size_t i) {
        if (i >= ChunkSize) return {(i >> kShift) + kSmallChunks - 1, i & (ChunkSize - 1)};
        const std::size_t c = std::size_t(std::bit_width(i / kFirst));
        return {c, c == 0 ? i : i - (kFirst << (c - 1))};
    }
    static std::size_t StartOf(std::size_t c) {
        if (c == 0) return 0;
        if (c < kSmallChunks) return kFirst << (c - 1);
        return (c - kSmallChunks + 1) * ChunkSize;
    }
    // The room of chunk c as made; a trimmed last chunk holds less (see capacity_).
    std::size_t CapacityOf(std::size_t c) const {
        if (trimmed_ && c + 1 == chunks_.size()) return trimmed_;
        return c == 0 ? kFirst : c < kSmallChunks ? kFirst << (c - 1) : ChunkSize;
    }

    std::vector<std::unique_ptr<T[], TFree>> chunks_;
    // What keeps the memory of the chunks that are not the array's own.
    std::vector<std::shared_ptr<const void>> holders_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t trimmed_ = 0; // the last chunk's room after Trim, 0 when untrimmed
};

} // namespace skrivel

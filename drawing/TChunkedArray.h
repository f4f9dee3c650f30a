#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace skrivel {

// A growable array kept in fixed-size chunks: appending never moves what is stored, so a long
// stroke is not copied as it grows and no single append pays for more than one new chunk.
// Clearing gives the memory back.
template <typename T, std::size_t ChunkSize = 4096> class TChunkedArray {
    static_assert((ChunkSize & (ChunkSize - 1)) == 0, "chunk size is a power of two");

public:
    static constexpr std::size_t kChunkSize = ChunkSize;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    T& operator[](std::size_t i) { return chunks_[i / ChunkSize][i % ChunkSize]; }
    const T& operator[](std::size_t i) const { return chunks_[i / ChunkSize][i % ChunkSize]; }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }

    void push_back(const T& value) {
        if (size_ == chunks_.size() * ChunkSize)
            chunks_.push_back(std::make_unique_for_overwrite<T[]>(ChunkSize));
        (*this)[size_++] = value;
    }

    void clear() {
        chunks_.clear();
        chunks_.shrink_to_fit();
        size_ = 0;
    }

    // The stored elements chunk by chunk, for work over all of them.
    std::size_t ChunkCount() const { return chunks_.size(); }
    std::span<T> Chunk(std::size_t c) {
        return {chunks_[c].get(), std::min(ChunkSize, size_ - c * ChunkSize)};
    }
    std::span<const T> Chunk(std::size_t c) const {
        return {chunks_[c].get(), std::min(ChunkSize, size_ - c * ChunkSize)};
    }

    // Bytes held, for memory accounting.
    std::size_t AllocatedBytes() const {
        return chunks_.size() * ChunkSize * sizeof(T) + chunks_.capacity() * sizeof(void*);
    }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};

} // namespace skrivel

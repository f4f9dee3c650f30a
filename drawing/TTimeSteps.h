// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace skrivel {

// The compact form of a run of times: each entry a byte 0 to 254, or the byte 255 followed by
// the entry less 255 in 7-bit groups, lowest first, the top bit set when another follows. Mouse
// moves come a few milliseconds apart, so a step takes one byte.
inline constexpr std::uint8_t kTimeEscape = 255;
// Bytes one entry takes at most.
inline constexpr std::size_t kTimeEntryMost = 11;

// Writes the entry at `to` (room for kTimeEntryMost), returning the bytes written.
inline std::size_t EncodeTimeEntry(std::uint64_t entry, std::uint8_t* to) {
    if (entry < kTimeEscape) {
        to[0] = std::uint8_t(entry);
        return 1;
    }
    to[0] = kTimeEscape;
    std::uint64_t rest = entry - kTimeEscape;
    std::size_t n = 1;
    for (; rest >= 0x80; rest >>= 7)
        to[n++] = std::uint8_t(rest | 0x80);
    to[n++] = std::uint8_t(rest);
    return n;
}

// Reads the entry at `at`, moving it on; false when the bytes end inside it or it does not fit
// in 64 bits.
inline bool DecodeTimeEntry(std::span<const std::uint8_t> bytes, std::size_t& at,
                            std::uint64_t& entry) {
    if (at >= bytes.size()) return false;
    const std::uint8_t first = bytes[at++];
    if (first != kTimeEscape) {
        entry = first;
        return true;
    }
    std::uint64_t rest = 0;
    for (int shift = 0;; shift += 7) {
        if (at >= bytes.size() || shift > 63) return false;
        const std::uint8_t b = bytes[at++];
        if (shift == 63 && b > 1) return false;
        rest |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
    }
    if (rest > ~std::uint64_t(0) - kTimeEscape) return false;
    entry = rest + kTimeEscape;
    return true;
}

// A stroke's times as it is drawn: entries appended in chunks that never move, held through one
// pointer so that a short stroke pays little for them. The first entry is the press since the
// drawing began, each one after it a point's step from the point before.
class TTimeSteps {
public:
    TTimeSteps() = default;
    TTimeSteps(TTimeSteps&& other) noexcept : tail_(other.tail_) { other.tail_ = nullptr; }
    TTimeSteps& operator=(TTimeSteps&& other) noexcept {
        if (this != &other) {
            clear();
            tail_ = other.tail_;
            other.tail_ = nullptr;
        }
        return *this;
    }
    ~TTimeSteps() { clear(); }

    bool empty() const { return tail_ == nullptr; }
    // Appends one entry: one byte for a step under 255 ms.
    void Add(std::uint64_t entry) {
        std::uint8_t bytes[kTimeEntryMost];
        const std::size_t n = EncodeTimeEntry(entry, bytes);
        if (n == 1 && tail_ && tail_->Used < tail_->Room) {
            Data(tail_)[tail_->Used++] = bytes[0];
            return;
        }
        AddLong(bytes, n);
    }
    // Gives back the unused end of the last chunk, for a stroke that is done.
    void Trim();
    void clear();

    // The bytes chunk by chunk, in order.
    template <typename F> void ForEachChunk(F&& f) const {
        if (!tail_) return;
        const TChunk* c = tail_->Next;
        for (;;) {
            f(std::span<const std::uint8_t>(Data(c), c->Used));
            if (c == tail_) break;
            c = c->Next;
        }
    }
    // Every entry in order (no entry runs over from one chunk into the next).
    template <typename F> void ForEachEntry(F&& f) const {
        ForEachChunk([&](std::span<const std::uint8_t> chunk) {
            std::uint64_t entry = 0;
            for (std::size_t at = 0; at < chunk.size();) {
                DecodeTimeEntry(chunk, at, entry);
                f(entry);
            }
        });
    }
    std::size_t AllocatedBytes() const;

private:
    struct TChunk {
        TChunk* Next; // the first chunk, from the last
        std::uint32_t Room;
        std::uint32_t Used;
    };
    static std::uint8_t* Data(TChunk* c) { return reinterpret_cast<std::uint8_t*>(c + 1); }
    static const std::uint8_t* Data(const TChunk* c) {
        return reinterpret_cast<const std::uint8_t*>(c + 1);
    }
    // Appends an entry of n bytes whole, in a new chunk when the last one has not the room.
    void AddLong(const std::uint8_t* bytes, std::size_t n);
    TChunk* tail_ = nullptr;
};

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TSegments.h"

#include "base/Numerics.h"

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace skrivel {

namespace {

// A symmetry's fields bit for bit: two symmetries that compare equal but differ in a zero's sign
// stay apart, so that a stroke gives back exactly what it was given.
struct TSymmetryKey {
    std::uint64_t First, Step, CentreX, CentreY, Pattern;
    std::int32_t Degrees, Times, Mirrors;
    std::uint8_t Switches;
    bool operator==(const TSymmetryKey&) const = default;
};

TSymmetryKey KeyOf(const TSymmetry& s) {
    // A field added to the symmetry needs its place in the key, or strokes would share wrongly.
    static_assert(sizeof(TSymmetry) == 64 && sizeof(TPatternSettings) == 7);
    std::uint64_t pattern = 0;
    std::memcpy(&pattern, &s.Pattern, sizeof s.Pattern);
    return {std::bit_cast<std::uint64_t>(s.Fan.FirstMirrorAngle),
            std::bit_cast<std::uint64_t>(s.Fan.MirrorStep),
            std::bit_cast<std::uint64_t>(s.Centre.X),
            std::bit_cast<std::uint64_t>(s.Centre.Y),
            pattern,
            s.Rotation.Degrees,
            s.Rotation.Times,
            s.Fan.MirrorCount,
            std::uint8_t((s.Rotation.Active ? 1 : 0) | (s.Kaleidoscope ? 2 : 0))};
}

struct TKeyHash {
    std::size_t operator()(const TSymmetryKey& k) const {
        std::uint64_t h = k.First * 0x9E3779B97F4A7C15ull;
        h ^= (k.Step + 0x7F4A7C15ull) * 0xC2B2AE3D27D4EB4Full;
        h ^= (k.CentreX ^ std::rotl(k.CentreY, 31) ^ std::rotl(k.Pattern, 17)) *
             0x94D049BB133111EBull;
        h ^= (std::uint64_t(std::uint32_t(k.Degrees)) << 32 | std::uint32_t(k.Times)) *
             0x165667B19E3779F9ull;
        h ^= (std::uint64_t(std::uint32_t(k.Mirrors)) << 8 | k.Switches) * 0x27D4EB2F165667C5ull;
        return std::size_t(h ^ (h >> 29));
    }
};

// Entries live in blocks that never move, found through a fixed list of blocks, so that a
// reader on another thread needs no lock while the window's thread adds entries.
class TSymmetryTable {
public:
    static constexpr std::uint32_t kBlock = 1024;
    static constexpr std::uint32_t kBlocks = 65536;

    static TSymmetryTable& Shared() {
        // Never destroyed: strokes may be freed during the program's exit.
        static TSymmetryTable* const table = new TSymmetryTable;
        return *table;
    }

    std::uint32_t Intern(const TSymmetry& s) {
        const TSymmetryKey key = KeyOf(s);
        const std::lock_guard lock(mutex_);
        if (const auto it = index_.find(key); it != index_.end()) {
            ++At(it->second).Refs;
            return it->second;
        }
        std::uint32_t i;
        if (!free_.empty()) {
            i = free_.back();
            free_.pop_back();
        } else {
            if (used_ == kBlock * kBlocks) throw std::bad_alloc();
            i = used_;
            if (i % kBlock == 0) {
                // Room for every entry to come back, so that giving one back cannot fail.
                free_.reserve(std::size_t(i) + kBlock);
                blocks_[i / kBlock].store(new TEntry[kBlock], std::memory_order_release);
            }
            ++used_;
        }
        TEntry& entry = At(i);
        entry.Value = s;
        entry.Refs = 1;
        try {
            index_.emplace(key, i);
        } catch (...) {
            entry.Refs = 0;
            free_.push_back(i);
            throw;
        }
        return i;
    }

    void AddRef(std::uint32_t i) {
        const std::lock_guard lock(mutex_);
        ++At(i).Refs;
    }

    void Release(std::uint32_t i) noexcept {
        const std::lock_guard lock(mutex_);
        TEntry& entry = At(i);
        if (--entry.Refs > 0) return;
        index_.erase(KeyOf(entry.Value));
        // The list has room: it never holds more than the entries made.
        free_.push_back(i);
    }

    const TSymmetry& Get(std::uint32_t i) const {
        return blocks_[i / kBlock].load(std::memory_order_acquire)[i % kBlock].Value;
    }

    std::size_t Size() {
        const std::lock_guard lock(mutex_);
        return index_.size();
    }

private:
    struct TEntry {
        TSymmetry Value;
        std::uint32_t Refs = 0;
    };
    TSymmetryTable() = default;
    TEntry& At(std::uint32_t i) {
        return blocks_[i / kBlock].load(std::memory_order_relaxed)[i % kBlock];
    }

    std::mutex mutex_;
    std::unordered_map<TSymmetryKey, std::uint32_t, TKeyHash> index_;
    std::vector<std::uint32_t> free_;
    std::uint32_t used_ = 0;
    std::array<std::atomic<TEntry*>, kBlocks> blocks_{};
};

} // namespace

void SetNewestSymmetry(std::vector<TSegments>& strokes, const TSymmetry& symmetry) {
    const std::size_t n = strokes.size();
    if (n >= 2 && strokes[n - 2].Symmetry.Get() == symmetry)
        strokes[n - 1].Symmetry = strokes[n - 2].Symmetry;
    else
        strokes[n - 1].Symmetry = symmetry;
}

TSymmetryRef::TSymmetryRef(const TSymmetry& symmetry) {
    if (symmetry == TSymmetry{} && KeyOf(symmetry) == KeyOf(TSymmetry{})) return;
    index_ = TSymmetryTable::Shared().Intern(symmetry);
}

TSymmetryRef::TSymmetryRef(const TSymmetryRef& other) : index_(other.index_) {
    if (index_ != kNone) TSymmetryTable::Shared().AddRef(index_);
}

TSymmetryRef& TSymmetryRef::operator=(const TSymmetryRef& other) {
    if (this == &other || index_ == other.index_) return *this;
    if (other.index_ != kNone) TSymmetryTable::Shared().AddRef(other.index_);
    Release();
    index_ = other.index_;
    return *this;
}

TSymmetryRef& TSymmetryRef::operator=(TSymmetryRef&& other) noexcept {
    if (this == &other) return *this;
    Release();
    index_ = other.index_;
    other.index_ = kNone;
    return *this;
}

void TSymmetryRef::Release() noexcept {
    if (index_ != kNone) TSymmetryTable::Shared().Release(index_);
    index_ = kNone;
}

const TSymmetry& TSymmetryRef::Get() const {
    static const TSymmetry none{};
    return index_ == kNone ? none : TSymmetryTable::Shared().Get(index_);
}

std::size_t TSymmetryRef::TableSize() {
    return TSymmetryTable::Shared().Size();
}

void ComputePolar(TStrokePoint& P) {
    // 64-bit so that points dragged far outside the canvas cannot overflow.
    const std::uint64_t S =
        std::uint64_t(std::int64_t(P.X) * P.X) + std::uint64_t(std::int64_t(P.Y) * P.Y);
    P.Radius = double(RoundHalfEven(std::sqrt(LongDouble(S))));
    // Negated as an integer: a point on the x axis must not get atan2(-0, x).
    P.Angle = double(std::atan2(LongDouble(-std::int64_t(P.Y)), LongDouble(P.X)));
    if (P.Angle < 0) P.Angle = double(P.Angle + 2 * Pi);
}

} // namespace skrivel

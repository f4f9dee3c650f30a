// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/TEncodeRoom.h"

#include "base/TMappedArena.h"

#include <mutex>

namespace skrivel {

namespace {

// Passes mappings from one save to the next through a process-wide list guarded by one mutex. The
// constructor takes a mapping out of the list and the destructor puts it back, so a listed mapping
// has no user. In between, Begin rewinds the room and Cut hands out parts of it, or heap buffers
// when there is no mapping.
constexpr std::size_t kKeepAtMost = std::size_t(64) << 20;
constexpr std::size_t kKeepWritten = std::size_t(8) << 20;
constexpr std::size_t kKept = 3;

// Never freed: a save on another thread may still be running while the program ends.
std::mutex& Mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::vector<std::shared_ptr<TMappedArena>>& Kept() {
    static auto* kept = new std::vector<std::shared_ptr<TMappedArena>>;
    return *kept;
}

} // namespace

TEncodeRoom::TEncodeRoom(bool toFile, std::size_t bytes) {
    if (!toFile) return;
    {
        const std::lock_guard lock(Mutex());
        std::vector<std::shared_ptr<TMappedArena>>& kept = Kept();
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if ((*it)->Size() >= bytes) {
                mapped_ = std::move(*it);
                kept.erase(it);
                break;
            }
    }
    if (!mapped_) mapped_ = TMappedArena::Make(bytes, false);
}

TEncodeRoom::~TEncodeRoom() {
    if (!mapped_ || mapped_->Size() > kKeepAtMost) return;
    // Rewound either way before it is listed, since the constructor hands it on as it stands.
    if (written_ > kKeepWritten)
        mapped_->Release();
    else
        mapped_->Reset();
    const std::lock_guard lock(Mutex());
    // With kKept already listed, the mapping stays in mapped_ and goes with it, after the lock is
    // released.
    if (Kept().size() < kKept) Kept().push_back(std::move(mapped_));
}

void TEncodeRoom::Begin() {
    if (mapped_) mapped_->Reset();
}

char* TEncodeRoom::Cut(std::size_t slot, std::size_t bytes) {
    // The slot plays no part here: asking twice for one slot cuts two places.
    if (mapped_) return static_cast<char*>(mapped_->Take(bytes));
    if (slot >= heap_.size()) heap_.resize(slot + 1);
    THeapSlot& s = heap_[slot];
    // A larger buffer replaces the old one without copying, so earlier pointers into this slot
    // die.
    if (s.Bytes < bytes) {
        s.Data.reset(new char[bytes]);
        s.Bytes = bytes;
    }
    return s.Data.get();
}

} // namespace skrivel

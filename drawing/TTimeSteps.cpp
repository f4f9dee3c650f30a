// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TTimeSteps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace skrivel {

namespace {

// The first chunk with its header fills an 80-byte block of the allocator: a stroke of up to 55
// points takes one; later chunks double up to about 4 KB.
constexpr std::uint32_t kFirstRoom = 56;
constexpr std::uint32_t kMostRoom = 4080;

} // namespace

void TTimeSteps::AddLong(const std::uint8_t* bytes, std::size_t n) {
    if (!tail_ || tail_->Room - tail_->Used < n) {
        const std::uint32_t room =
            tail_ ? std::min<std::uint32_t>(2 * tail_->Room + 16, kMostRoom) : kFirstRoom;
        auto* chunk = static_cast<TChunk*>(std::malloc(sizeof(TChunk) + room));
        if (!chunk) throw std::bad_alloc();
        chunk->Room = room;
        chunk->Used = 0;
        if (tail_) {
            chunk->Next = tail_->Next;
            tail_->Next = chunk;
        } else {
            chunk->Next = chunk;
        }
        tail_ = chunk;
    }
    std::memcpy(Data(tail_) + tail_->Used, bytes, n);
    tail_->Used += std::uint32_t(n);
}

void TTimeSteps::Trim() {
    if (!tail_ || tail_->Used == tail_->Room) return;
    // The only chunk points at itself: moved, it must point at its new place.
    const bool alone = tail_->Next == tail_;
    TChunk* before = tail_;
    if (!alone)
        while (before->Next != tail_)
            before = before->Next;
    void* same = std::realloc(tail_, sizeof(TChunk) + tail_->Used);
    if (!same) return;
    tail_ = static_cast<TChunk*>(same);
    tail_->Room = tail_->Used;
    if (alone)
        tail_->Next = tail_;
    else
        before->Next = tail_;
}

void TTimeSteps::clear() {
    if (!tail_) return;
    TChunk* c = tail_->Next;
    tail_->Next = nullptr;
    while (c) {
        TChunk* next = c->Next;
        std::free(c);
        c = next;
    }
    tail_ = nullptr;
}

std::size_t TTimeSteps::AllocatedBytes() const {
    std::size_t bytes = 0;
    if (!tail_) return 0;
    const TChunk* c = tail_->Next;
    for (;;) {
        bytes += sizeof(TChunk) + c->Room;
        if (c == tail_) break;
        c = c->Next;
    }
    return bytes;
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace skrivel {

class TMappedArena;

// Room to encode into, slot by slot. A save to a file (the Save button and the recovery
// writer save again and again) cuts it from a mapping kept from save to save: fresh pages,
// faulted in one by one by all the threads at once, cost more than the encoding itself. The
// pages written stay, up to kKeepWritten of them a mapping; more are given back at once, and
// only the mapping is kept. A save that finds none free (another save holding it) maps its
// own; one beyond kKeepAtMost is unmapped. Encoding into memory (the cleared drawing's store
// encodes many pieces at once) takes a buffer a slot from the heap instead, kept from one use
// to the next.
class TEncodeRoom {
public:
    TEncodeRoom(bool toFile, std::size_t bytes);
    ~TEncodeRoom();
    TEncodeRoom(const TEncodeRoom&) = delete;
    TEncodeRoom& operator=(const TEncodeRoom&) = delete;

    // A new use: the slots are cut afresh.
    void Begin();
    // Room for the bytes in the slot, for this use; the mapping is cut in the order asked.
    char* Cut(std::size_t slot, std::size_t bytes);
    // What one use wrote: so many bytes in so many pieces, pieces of pages counted whole.
    void Wrote(std::size_t pieces, std::size_t bytes) {
        written_ = std::max(written_, bytes + pieces * 4096);
    }

private:
    struct THeapSlot {
        std::unique_ptr<char[]> Data;
        std::size_t Bytes = 0;
    };
    std::shared_ptr<TMappedArena> mapped_; // null on the heap
    std::vector<THeapSlot> heap_;
    std::size_t written_ = 0;
};

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace skrivel {

// What the program asked the system to make durable, in order, while a trace runs: the test
// program defines fsync, fdatasync and the rename calls itself, records them and passes them on.
struct TSyncEvent {
    enum class TKind { SyncFile, SyncFolder, Rename };
    TKind Kind;
    // The folder synced, or the name renamed to; for a file, the path its descriptor shows.
    std::string Path;
    // A synced file's inode and size at the sync.
    ino_t Inode = 0;
    off_t Size = 0;
};

// Records from construction on, for this thread and every other, until destruction.
class TSyncTrace {
public:
    TSyncTrace();
    ~TSyncTrace();
    TSyncTrace(const TSyncTrace&) = delete;
    TSyncTrace& operator=(const TSyncTrace&) = delete;

    std::vector<TSyncEvent> Events() const;
};

} // namespace skrivel

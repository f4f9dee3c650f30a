// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/output/SyncTrace.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace skrivel {
namespace {

// Stands in for fsync, fdatasync, rename and renameat in the whole program: while a trace runs,
// each call is added to one shared list and then handed to the C library's function, looked up
// once. Starting a trace empties the list before it sets the flag, and ending one just clears the
// flag, so there can be one trace at a time. The mutex guards the list; the flag is atomic, so
// calls outside a trace take no lock.
std::atomic<bool> tracing{false};
// Built on first use, so a sync made while other statics are still being set up finds a working
// mutex.
std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<TSyncEvent>& Recorded() {
    static std::vector<TSyncEvent> events;
    return events;
}

void Record(TSyncEvent event) {
    const std::lock_guard lock(Mutex());
    Recorded().push_back(std::move(event));
}

void RecordSync(int fd) {
    if (!tracing) return;
    struct stat st;
    if (::fstat(fd, &st) != 0) return;
    char path[4096];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no ending zero, so the string below is made from the returned length.
    const ssize_t n = ::readlink(self.c_str(), path, sizeof path - 1);
    TSyncEvent event{
        S_ISDIR(st.st_mode) ? TSyncEvent::TKind::SyncFolder : TSyncEvent::TKind::SyncFile,
        n > 0 ? std::string(path, std::size_t(n)) : std::string(), st.st_ino, st.st_size};
    Record(std::move(event));
}

void RecordRename(const char* to) {
    if (tracing) Record({TSyncEvent::TKind::Rename, to, 0, 0});
}

// The C library's own, found past this program's definitions.
template <typename F> F* Next(F*, const char* name) {
    return reinterpret_cast<F*>(::dlsym(RTLD_NEXT, name));
}

} // namespace

TSyncTrace::TSyncTrace() {
    const std::lock_guard lock(Mutex());
    Recorded().clear();
    tracing = true;
}

TSyncTrace::~TSyncTrace() {
    tracing = false;
}

std::vector<TSyncEvent> TSyncTrace::Events() const {
    const std::lock_guard lock(Mutex());
    return Recorded();
}

} // namespace skrivel

extern "C" int fsync(int fd) {
    static const auto next = skrivel::Next(&fsync, "fsync");
    // Recorded before the real call, so one that then fails is in the trace too, and errno is left
    // as the real call set it.
    skrivel::RecordSync(fd);
    return next(fd);
}

extern "C" int fdatasync(int fd) {
    static const auto next = skrivel::Next(&fdatasync, "fdatasync");
    skrivel::RecordSync(fd);
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) __THROW {
    static const auto next = skrivel::Next(&rename, "rename");
    skrivel::RecordRename(to);
    return next(from, to);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) __THROW {
    static const auto next = skrivel::Next(&renameat, "renameat");
    skrivel::RecordRename(to);
    return next(fromFolder, from, toFolder, to);
}

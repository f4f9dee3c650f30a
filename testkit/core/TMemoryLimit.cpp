// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testkit/core/TMemoryLimit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace skrivel {

namespace {

// Lowers the soft address-space limit for the lifetime of an object and puts the old value back
// afterwards. The hard limit stays as it was, so no privilege is needed to raise the soft one
// again.
bool UnderASanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

// Bytes of address space mapped now.
unsigned long long MappedBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long pages = 0;
    const int read = std::fscanf(f, "%llu", &pages);
    std::fclose(f);
    return read == 1 ? pages * (unsigned long long)sysconf(_SC_PAGESIZE) : 0;
}

} // namespace

TMemoryLimit::TMemoryLimit(std::size_t headroom) {
    rlimit limit{};
    if (UnderASanitizer() || getrlimit(RLIMIT_AS, &limit) != 0) return;
    const unsigned long long mapped = MappedBytes();
    if (mapped == 0) return;
    previous_ = limit.rlim_cur;
    // With 200 MiB mapped and 50 MiB of headroom the limit becomes 250 MiB. Above the hard limit
    // setrlimit fails and active_ stays false.
    limit.rlim_cur = mapped + headroom;
    active_ = setrlimit(RLIMIT_AS, &limit) == 0;
}

TMemoryLimit::~TMemoryLimit() {
    if (!active_) return;
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = previous_;
    setrlimit(RLIMIT_AS, &limit);
}

} // namespace skrivel

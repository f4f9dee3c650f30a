// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace skrivel {

// While alive, the process may map only `headroom` bytes more than it has mapped now, so that a
// large allocation fails as it would on a machine without the memory. Address and thread
// sanitizer builds reserve far more address space than they use and cannot run under such a
// limit: there Active() is false and nothing is limited.
class TMemoryLimit {
public:
    explicit TMemoryLimit(std::size_t headroom);
    ~TMemoryLimit();
    TMemoryLimit(const TMemoryLimit&) = delete;
    TMemoryLimit& operator=(const TMemoryLimit&) = delete;

    bool Active() const { return active_; }

private:
    bool active_ = false;
    unsigned long long previous_ = 0;
};

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include <sys/types.h>

namespace skrivel {

// What a forked child wrote into the pipe, read to its end; the pipe's read end is closed and
// the child reaped. "child died" when the child did not exit of itself.
std::string ReadChildOutput(int readFd, pid_t child);

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/types.h>

namespace skrivel {

// What a forked child wrote into the pipe, read to its end; the pipe's read end is closed and
// the child reaped. "child died" when the child did not exit of itself.
std::string ReadChildOutput(int readFd, pid_t child);

// Runs body in a forked child and returns what it returned. When the tests run as root the
// child drops to user nobody first (root is not stopped by permission bits) unless asRoot.
// A fileSizeLimit other than 0 limits the size of the files the child may write, so that
// writing fails part-way as on a full disk. The child is stopped after `seconds`. The body
// must not throw.
std::string RunInChild(const std::function<std::string()>& body, rlim_t fileSizeLimit = 0,
                       bool asRoot = false, unsigned seconds = 60);

} // namespace skrivel

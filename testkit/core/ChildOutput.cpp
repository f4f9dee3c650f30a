// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testkit/core/ChildOutput.h"

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

namespace skrivel {

std::string ReadChildOutput(int readFd, pid_t child) {
    std::string result;
    char buffer[512];
    ssize_t n;
    while ((n = read(readFd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) result.append(buffer, size_t(n));
    close(readFd);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return "child died";
    return result;
}

} // namespace skrivel

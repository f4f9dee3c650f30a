// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testkit/core/ChildOutput.h"

#include <cerrno>

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace skrivel {

// Runs a callable in a forked process and brings its string back through a pipe. The child writes
// the result and exits, while the parent passes the read end and the pid to ReadChildOutput. That
// drains the pipe before it waits, since a child blocked on a full pipe would never exit.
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

std::string RunInChild(const std::function<std::string()>& body, rlim_t fileSizeLimit, bool asRoot,
                       unsigned seconds) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return "fork failed";
    }
    if (pid == 0) {
        close(fds[0]);
        // By default SIGALRM kills the child, which then has not exited normally, so the caller
        // gets "child died".
        alarm(seconds);
        std::string result;
        // Groups go first and the uid last: once setuid has given up root, the other two calls
        // would be refused.
        if (geteuid() == 0 && !asRoot &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            result = "cannot drop to uid 65534";
        } else {
            if (fileSizeLimit) {
                // Past the limit write() fails with EFBIG instead of raising the signal.
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            result = body();
        }
        (void)!write(fds[1], result.data(), result.size());
        // Without closing or destroying anything: what the child holds goes with it.
        _exit(0);
    }
    // While the parent held its own write end open, its read would never see the end of the pipe.
    close(fds[1]);
    return ReadChildOutput(fds[0], pid);
}

} // namespace skrivel

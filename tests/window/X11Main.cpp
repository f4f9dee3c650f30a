// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The window tests under a real X server of their own, where the canvas reaches the screen by
// its own way: what the server holds is read back from it. Skipped where there is no Xvfb.

#include "app/ApplicationInfo.h"
#include "base/Memory.h"
#include "widgets/TApplication.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t gServer = -1;

// Starts Xvfb on a free display and points DISPLAY at it; false if it cannot.
bool StartServer() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t parent = getpid();
    gServer = fork();
    if (gServer < 0) return false;
    if (gServer == 0) {
        // The server goes with the tests however they end, and holds none of their output:
        // one left behind on a crash kept the test runner waiting on the output forever.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
#ifdef SKRIVEL_X11_WITHOUT_SHARED_MEMORY
        // A server that cannot share the program's memory, as a remote display.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-extension", "MIT-SHM", static_cast<char*>(nullptr));
#else
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
#endif
        _exit(127);
    }
    close(fds[1]);
    std::string display;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10'000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        display += c;
    close(fds[0]);
    if (display.empty()) return false;
    setenv("DISPLAY", (":" + display).c_str(), 1);
    return true;
}

void StopServer() {
    if (gServer <= 0) return;
    kill(gServer, SIGTERM);
    waitpid(gServer, nullptr, 0);
    gServer = -1;
}

class TNoServer : public ::testing::Environment {
public:
    void SetUp() override { GTEST_SKIP() << "no X server to test on (Xvfb is not installed)"; }
};

} // namespace

int main(int argc, char** argv) {
    // The program's own allocator settings, as main makes them.
    skrivel::SetAllocatorBounds();
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests, as ctest does at build time, needs no server.
    const bool listing = ::testing::GTEST_FLAG(list_tests);
    const bool server = !listing && StartServer();
    qputenv("QT_QPA_PLATFORM", server ? "xcb" : "offscreen");
    // The server stands alone, with no desktop session: Qt on X would look for the session's
    // message bus, and the bus library, finding none, tries to start one and leaks the attempt.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    if (!server && !listing) ::testing::AddGlobalTestEnvironment(new TNoServer);
    int result;
    {
        // The tests drive Qt's own file dialogs, whatever the desktop would offer.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        skrivel::TApplication application(argc, argv);
        skrivel::TApplication::Title = skrivel::kApplicationTitle;
        result = RUN_ALL_TESTS();
    }
    StopServer();
    return result;
}

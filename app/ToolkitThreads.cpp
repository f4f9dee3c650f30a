// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ToolkitThreads.h"

#include "base/TWorkerPool.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace skrivel {

namespace {

// How long a pool thread the toolkit was asked for may take to start: one whose creation
// failed never does.
constexpr int kStartWait = 5000; // ms

struct TStartGates {
    QSemaphore Started, Go;
};

// The toolkit splits large fills and conversions over its global pool and waits for every
// piece, even one whose thread could not be started, so the pool must never need a new thread:
// it gets the threads it may have now, kept for good. Returns how many were started.
int ReserveToolkitPool() {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int left = ThreadsLeft();
    if (left >= pool->maxThreadCount() + 8) return pool->maxThreadCount();
    // Half of what is left, so that our own writer and workers may have some too.
    const int threads = std::min(pool->maxThreadCount(), std::max(1, (left - 1) / 2));
    pool->setMaxThreadCount(threads);
    pool->setExpiryTimeout(-1);
    if (left < 1) return 0;
    // Each start waits for the others, so that every one is a thread of its own. Shared, as a
    // late thread may still run its part after this returns.
    const auto gates = std::make_shared<TStartGates>();
    for (int i = 0; i < threads; ++i)
        pool->start([gates] {
            gates->Started.release();
            gates->Go.acquire();
        });
    const bool all = gates->Started.tryAcquire(threads, kStartWait);
    const int started = all ? threads : gates->Started.available();
    gates->Go.release(threads);
    // Not waitForDone: it would end the pool's threads, and the next fill would need new ones.
    return started;
}

} // namespace

bool StartToolkitThreads() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        ReserveToolkitPool();
        return true;
    }
    // The window-system reader has its thread by now; the bus and one painting thread must
    // have theirs, or the window would wait for them for ever: the first control that is given
    // a text connects to the bus for accessibility, and that waits for its thread unbounded.
    constexpr const char* kNoThread =
        "skrivel2: the process limit leaves no thread for the window system\n";
    if (ThreadsLeft() < 2) {
        std::fputs(kNoThread, stderr);
        return false;
    }
    // Starts the accessibility bus connection and its thread first.
    (void)QAccessible::isActive();
    if (ReserveToolkitPool() < 1) {
        std::fputs(kNoThread, stderr);
        return false;
    }
    return true;
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/TBandCrew.h"
#include "base/TWorkerPool.h"
#include "drawing/TDrawingEngine.h"
#include "raster/TCanvas.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace skrivel {
namespace {

std::atomic<int> gSink = 0; // keeps allocations from being left out

// The threads that took part in a run of many pieces.
std::set<std::thread::id> ThreadsOfARun(TWorkerPool& pool, std::size_t pieces = 20000) {
    std::mutex m;
    std::set<std::thread::id> ids;
    std::vector<int> seen(pieces);
    pool.Run(seen.size(), [&](std::size_t i) {
        ++seen[i];
        std::lock_guard lock(m);
        ids.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), int(pieces));
    return ids;
}

TEST(WorkerPool, RunsEveryPieceOnceAndPassesOnWhatAPieceThrows) {
    TWorkerPool pool(3);
    std::vector<int> seen(1000);
    pool.Run(seen.size(), [&](std::size_t i) { ++seen[i]; });
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 1000);
    EXPECT_THROW(pool.Run(50,
                          [](std::size_t i) {
                              if (i == 7) throw std::runtime_error("piece 7");
                          }),
                 std::runtime_error);
    // Still good for the next run.
    std::atomic<int> n = 0;
    pool.Run(
        100, [&](std::size_t) { ++n; }, 2);
    EXPECT_EQ(n, 100);
}

// A crew's runs, back to back, after a pause long enough for its threads to sleep, or after a
// quiet spell (the caller then works alone): every task done once by the time the run returns,
// its writes seen, on no more threads than the crew has, and shared out when runs come close.
struct TCrewCase {
    const char* Name;
    int Threads;
    std::size_t Tasks;
    int Runs;
    std::chrono::microseconds Gap;
    bool Shared; // more than one thread must have taken part
};

class BandCrew : public ::testing::TestWithParam<TCrewCase> {};

TEST_P(BandCrew, DoesEveryTaskOnceBeforeTheRunReturns) {
    const TCrewCase c = GetParam();
    std::set<std::thread::id> ids;
    {
        TBandCrew crew(c.Threads);
        EXPECT_EQ(crew.Threads(), std::max(c.Threads, 1));
        // Plain, not atomic: the run must hand the writes back.
        std::vector<int> seen(c.Tasks);
        std::vector<std::thread::id> by(c.Tasks);
        for (int run = 0; run < c.Runs; ++run) {
            crew.Run(c.Tasks, [&](std::size_t i) {
                // A few microseconds of work, as a band of lines takes.
                volatile int work = 0;
                for (int k = 0; k < 2000; ++k)
                    work = work + 1;
                ++seen[i];
                by[i] = std::this_thread::get_id();
            });
            ASSERT_EQ(std::count(seen.begin(), seen.end(), run + 1), std::ptrdiff_t(c.Tasks))
                << "run " << run;
            ids.insert(by.begin(), by.end());
            if (c.Gap.count() > 0) std::this_thread::sleep_for(c.Gap);
        }
    } // the crew stops, whether its threads spin or sleep
    EXPECT_LE(ids.size(), std::size_t(std::max(c.Threads, 1)));
    if (c.Threads <= 1) {
        EXPECT_EQ(ids, std::set{std::this_thread::get_id()});
    }
    if (c.Shared) {
        EXPECT_GT(ids.size(), 1u);
    }
}

using namespace std::chrono_literals;
INSTANTIATE_TEST_SUITE_P(
    Crew, BandCrew,
    ::testing::Values(TCrewCase{"BackToBack", 4, 60, 300, 0us, true},
                      TCrewCase{"FewerTasksThanThreads", 8, 3, 200, 0us, false},
                      TCrewCase{"AfterTheThreadsSleep", 4, 60, 20, 400us, false},
                      TCrewCase{"AfterAQuietSpell", 4, 60, 4, 5000us, false},
                      TCrewCase{"OneTask", 4, 1, 10, 0us, false},
                      TCrewCase{"NoTasks", 4, 0, 5, 0us, false},
                      TCrewCase{"CallerAlone", 1, 60, 10, 0us, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A system that gives only so many threads: the pool works with those, down to the caller alone.
struct TThreadsCase {
    int asked, granted;
};

class ThreadsToBeHad : public ::testing::TestWithParam<TThreadsCase> {};

TEST_P(ThreadsToBeHad, PoolRunsWithTheThreadsItCouldGet) {
    const TThreadsCase c = GetParam();
    int made = 0;
    TWorkerPool pool(c.asked, [&](std::function<void()> body) {
        if (made == c.granted)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        ++made;
        return std::thread(std::move(body));
    });
    EXPECT_EQ(pool.Concurrency(), c.granted + 1);
    EXPECT_LE(ThreadsOfARun(pool).size(), std::size_t(c.granted + 1));
    EXPECT_TRUE(ThreadsOfARun(pool).count(std::this_thread::get_id()));
}

INSTANTIATE_TEST_SUITE_P(Pool, ThreadsToBeHad,
                         ::testing::Values(TThreadsCase{4, 4}, TThreadsCase{4, 2},
                                           TThreadsCase{4, 0}, TThreadsCase{0, 0}));

// A start of the program must not wait for the workers: they are started by the first run
// that shares out pieces, never by one that has nothing to share, nor by an empty redraw.
TEST(WorkerPool, StartsItsThreadsOnlyForARunThatSharesPieces) {
    std::atomic<int> made = 0;
    TWorkerPool pool(4, [&](std::function<void()> body) {
        ++made;
        return std::thread(std::move(body));
    });
    auto canvas = std::make_shared<TCanvas>(400, 300);
    TDrawingEngine engine(canvas, &pool);
    engine.CanvasResized(640, 480);
    engine.RedrawAll();
    pool.Run(1, [](std::size_t) {});
    pool.Run(
        100, [](std::size_t) {}, 1);
    EXPECT_EQ(made, 0);
    engine.BeginStroke(10, 10);
    engine.AddPoint(600, 400);
    engine.EndStroke();
    engine.RedrawAll();
    EXPECT_EQ(made, 4);
    EXPECT_EQ(pool.Concurrency(), 5);
}

// The same under a real process limit, in a process of its own that the limit cannot outlive.
[[noreturn]] void RunUnderANoThreadLimit() {
    // The superuser is not held to the limit: run as nobody.
    if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(3);
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) std::_Exit(4);
    try {
        std::thread t([] {});
        t.join();
        std::_Exit(5); // not limited after all: the test would show nothing
    } catch (const std::system_error&) {
    }
    TWorkerPool pool(4);
    std::atomic<int> n = 0;
    pool.Run(100, [&](std::size_t) { ++n; });
    std::_Exit(pool.Concurrency() == 1 && n == 100 ? 0 : 6);
}

// Under taskset or a container's cpuset, threads beyond the allowed cores only take turns.
TEST(WorkerPool, TakesAsManyThreadsAsTheProcessMayUseCores) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    if (CPU_COUNT(&before) < 2) GTEST_SKIP() << "needs two usable cores";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const int concurrency = TWorkerPool().Concurrency();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(concurrency, 2);
}

TEST(WorkerPool, StartsUnderAProcessLimitThatAllowsNoThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunUnderANoThreadLimit(), ::testing::ExitedWithCode(0), "");
}

// Each allocator arena reserves address space of its own and keeps what is freed in it apart:
// however many workers allocate, the arenas stay few.
TEST(WorkerPool, WorkersShareAFewAllocatorArenas) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
    GTEST_SKIP() << "not the system's allocator";
#else
    TWorkerPool pool(12);
    // Every worker allocating while the others are.
    pool.Run(13 * 20, [&](std::size_t) {
        std::vector<char> v(100'000, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        gSink += int(v[v.size() / 2]);
    });
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    malloc_info(0, out);
    std::fclose(out);
    const std::string info(text, length);
    std::free(text);
    int heaps = 0;
    for (std::size_t at = info.find("<heap nr="); at != std::string::npos;
         at = info.find("<heap nr=", at + 1))
        ++heaps;
    EXPECT_LE(heaps, 4);
#endif
}

TEST(WorkerPool, ARunWithinOneOfItsOwnPiecesIsDoneOnTheSameThread) {
    TWorkerPool pool(3);
    std::atomic<int> inner = 0, elsewhere = 0;
    pool.Run(8, [&](std::size_t) {
        const auto self = std::this_thread::get_id();
        pool.Run(10, [&](std::size_t) {
            ++inner;
            if (std::this_thread::get_id() != self) ++elsewhere;
        });
    });
    EXPECT_EQ(inner, 80);
    EXPECT_EQ(elsewhere, 0);
    // Another pool within a piece still spreads its pieces.
    TWorkerPool other(2);
    std::atomic<int> n = 0;
    pool.Run(4, [&](std::size_t) { other.Run(50, [&](std::size_t) { ++n; }); });
    EXPECT_EQ(n, 200);
}

// Once a piece has thrown, no piece starts any more; the first exception comes out of Run, once,
// though pieces under way throw too.
class AfterAThrow : public ::testing::TestWithParam<int> {};

TEST_P(AfterAThrow, NoPieceStartsAndOneExceptionIsPassedOn) {
    TWorkerPool pool(GetParam());
    std::atomic<bool> thrown = false;
    std::atomic<int> started = 0, late = 0, throws = 0;
    const std::size_t pieces = 100000;
    try {
        pool.Run(pieces, [&](std::size_t i) {
            ++started;
            if (thrown) {
                if (++late > 8) return; // enough to fail
                // Long enough that a thread which took a piece while the throw was on its way
                // is still in it when the pool learns of the throw.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                throw std::logic_error("late piece");
            }
            if (i % 997 == 500) {
                thrown = true;
                ++throws;
                throw std::runtime_error("piece");
            }
        });
        ADD_FAILURE() << "nothing was passed on";
    } catch (const std::runtime_error&) {
        // the first throw, not one of the later ones
    }
    EXPECT_EQ(throws, 1);
    // Each other thread may have taken one piece while the first throw was under way.
    EXPECT_LE(late, pool.Concurrency() - 1);
    EXPECT_LT(started, int(pieces) / 2);
    // Nothing is left over for the next run.
    EXPECT_NO_THROW(pool.Run(100, [](std::size_t) {}));
}

INSTANTIATE_TEST_SUITE_P(Pool, AfterAThrow, ::testing::Values(0, 1, 3, 7));

// Leaving the program while a redraw runs on another thread: what the redraw uses, the shared
// pool and the rasteriser's tables, stays in place to the end.
[[noreturn]] void LeaveWhileRedrawing() {
    auto* rounds = new std::atomic<int>(0);
    // Several redraws at once, one on the shared pool, the others each on a pool of its own:
    // short wide lines, which are drawn from the tables.
    // Never joined: the program ends under them.
    for (int t = 0; t < 6; ++t)
        std::thread([rounds, t] {
            auto canvas = std::make_shared<TCanvas>(400, 300);
            TDrawingEngine engine(canvas, t == 0 ? nullptr : new TWorkerPool(1));
            engine.CanvasResized(400, 300);
            for (const int width : {1, 5, 13, 32}) {
                TDrawSettings settings;
                settings.Pen.Width = width;
                engine.SetSettings(settings);
                engine.BeginStroke(200, 150);
                for (int i = 0; i < 3000; ++i)
                    engine.AddPoint(200 + (i * 5) % 11 - 5, 150 + (i * 3) % 13 - 6);
                engine.EndStroke();
            }
            for (;;) {
                engine.RedrawAll();
                ++*rounds;
            }
        }).detach();
    while (*rounds < 12)
        std::this_thread::yield();
    std::exit(0);
}

TEST(WorkerPool, LeavingWhileARedrawRunsOnAnotherThreadEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LeaveWhileRedrawing(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace skrivel

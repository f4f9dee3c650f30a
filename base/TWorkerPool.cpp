// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/TWorkerPool.h"

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <limits>

#include <algorithm>
#include <chrono>
#include <system_error>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace skrivel {

namespace {

// The pools whose pieces this thread is running, innermost first.
struct TRunning {
    const TWorkerPool* Pool;
    const TRunning* Outer;
};
thread_local const TRunning* tRunning = nullptr;

class TRunningGuard {
public:
    explicit TRunningGuard(const TWorkerPool* pool) : entry_{pool, tRunning} { tRunning = &entry_; }
    ~TRunningGuard() { tRunning = entry_.Outer; }
    TRunningGuard(const TRunningGuard&) = delete;
    TRunningGuard& operator=(const TRunningGuard&) = delete;

private:
    TRunning entry_;
};

// How long a worker that has run out of pieces watches for the next Run before it sleeps: a
// redraw runs its phases back to back, and a wake from sleep costs far more than this.
constexpr auto kSpin = std::chrono::microseconds(100);

// The cores this process may run on: a CPU set (taskset, a container's cpuset) leaves fewer than
// the machine has, and threads beyond them only take turns.
int UsableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
#endif
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// Threads left for the toolkit's own (its window-system reader, its bus connection, a writer
// or two of ours) when the pool sizes itself under a process limit.
constexpr int kThreadsForOthers = 6;
// More than the pool and the toolkit could ever ask for.
constexpr long long kPlentyOfThreads = 4096;

} // namespace

int ThreadsLeft() {
#if defined(__linux__)
    rlimit limit;
    if (::getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        ::geteuid() == 0)
        return std::numeric_limits<int>::max();
    // The user has no more threads than the whole system: when even that leaves plenty, the
    // walk over every process, which an ordinary user's finite default limit would otherwise
    // cost each start, is not needed.
    if (std::FILE* load = std::fopen("/proc/loadavg", "re")) {
        long long running = 0, total = 0;
        const bool read = std::fscanf(load, "%*s %*s %*s %lld/%lld", &running, &total) == 2;
        std::fclose(load);
        const long long atLeast = (long long)limit.rlim_cur - total;
        if (read && atLeast >= kPlentyOfThreads)
            return int(std::min<long long>(atLeast, std::numeric_limits<int>::max()));
    }
    // The limit counts every thread of the user's, in every process.
    const uid_t user = ::getuid();
    long long used = 0;
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
            char path[300];
            std::snprintf(path, sizeof path, "/proc/%s/status", entry->d_name);
            std::FILE* status = std::fopen(path, "re");
            if (!status) continue;
            char line[256];
            bool mine = false;
            long long threads = 0;
            while (std::fgets(line, sizeof line, status)) {
                unsigned real = 0;
                if (std::sscanf(line, "Uid: %u", &real) == 1) mine = real == user;
                std::sscanf(line, "Threads: %lld", &threads);
            }
            std::fclose(status);
            if (mine) used += threads;
        }
        ::closedir(proc);
    }
    const long long left = (long long)limit.rlim_cur - used;
    return int(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
#else
    return std::numeric_limits<int>::max();
#endif
}

void CpuPause() {
#ifdef __SSE2__
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

TWorkerPool::TWorkerPool(int threads, const TThreadMaker& makeThread) : makeThread_(makeThread) {
    if (threads < 0) {
        // Under a process limit the pool leaves room for threads that cannot do without one.
        const int left = ThreadsLeft();
        threads =
            std::min(UsableCores() - 1, left < kThreadsForOthers ? 0 : left - kThreadsForOthers);
    }
    wanted_ = threads;
}

void TWorkerPool::StartWorkers() const {
    std::call_once(started_, [this] {
        auto* self = const_cast<TWorkerPool*>(this);
        workers_.reserve(std::size_t(wanted_));
        for (int i = 0; i < wanted_; ++i) {
            try {
                if (makeThread_)
                    workers_.push_back(makeThread_([self] { self->Work(); }));
                else
                    workers_.emplace_back([self] { self->Work(); });
            } catch (const std::system_error&) {
                break; // no more threads to be had: the ones there are do the work
            }
        }
    });
}

TWorkerPool::~TWorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        ++generation_;
    }
    wake_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

TWorkerPool& TWorkerPool::Shared() {
    static TWorkerPool* const pool = new TWorkerPool;
    return *pool;
}

bool TWorkerPool::RunningHere() const {
    for (const TRunning* r = tRunning; r; r = r->Outer)
        if (r->Pool == this) return true;
    return false;
}

void TWorkerPool::TakePieces() {
    // Called with mutex_ held; returns with it held.
    std::unique_lock lock(mutex_, std::adopt_lock);
    const TRunningGuard running(this);
    while (next_ < count_) {
        const std::size_t i = next_++;
        lock.unlock();
        try {
            (*piece_)(i);
        } catch (...) {
            lock.lock();
            if (!error_) error_ = std::current_exception();
            next_ = count_; // the rest are not started
            continue;
        }
        lock.lock();
    }
    lock.release();
}

void TWorkerPool::Work() {
    std::unique_lock lock(mutex_);
    // From the pool's start, not the thread's: a thread that starts late still joins the Run
    // that is under way.
    unsigned seen = 0;
    for (;;) {
        if (!stopping_ && (generation_ == seen || helpersWanted_ == 0)) {
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + kSpin;
            for (int n = 1; generation_.load(std::memory_order_relaxed) == seen; ++n) {
                CpuPause();
                if (n % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
            }
            lock.lock();
            ++sleeping_;
            wake_.wait(lock,
                       [&] { return stopping_ || (generation_ != seen && helpersWanted_ > 0); });
            --sleeping_;
        }
        if (stopping_) return;
        seen = generation_;
        --helpersWanted_;
        ++helpersBusy_;
        TakePieces();
        --helpersBusy_;
        if (helpersBusy_ == 0) done_.notify_all();
    }
}

void TWorkerPool::RunHere(std::size_t count, const std::function<void(std::size_t)>& piece) {
    const TRunningGuard running(this);
    for (std::size_t i = 0; i < count; ++i)
        piece(i);
}

void TWorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& piece, int limit) {
    if (count == 0) return;
    // One piece or one thread: no worker is needed, nor started for it.
    if (count == 1 || limit == 1) {
        RunHere(count, piece);
        return;
    }
    StartWorkers();
    int helpers = int(workers_.size());
    if (limit > 0) helpers = std::min(helpers, limit - 1);
    helpers = int(std::min<std::size_t>(std::size_t(helpers), count - 1));
    // Within one of our own pieces the pool is busy with the outer Run: waiting for it would
    // never end.
    if (helpers == 0 || RunningHere()) {
        RunHere(count, piece);
        return;
    }
    std::lock_guard runLock(runMutex_);
    std::unique_lock lock(mutex_);
    piece_ = &piece;
    count_ = count;
    next_ = 0;
    error_ = nullptr;
    helpersWanted_ = helpers;
    ++generation_;
    // Workers still watching see the new generation for themselves.
    if (sleeping_ > 0) wake_.notify_all();
    lock.release();
    TakePieces();
    lock = std::unique_lock(mutex_, std::adopt_lock);
    // Every piece is handed out now. Helpers that never woke up in time are not waited for;
    // those at work are.
    helpersWanted_ = 0;
    done_.wait(lock, [&] { return helpersBusy_ == 0; });
    piece_ = nullptr;
    if (error_) {
        std::exception_ptr e = error_;
        error_ = nullptr;
        std::rethrow_exception(e);
    }
}

} // namespace skrivel

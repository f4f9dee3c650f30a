// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace skrivel {

// How many more threads this process may start under the user's process limit, which counts
// all of the user's threads; a very large number where there is no limit, and at least some
// thousands, not exactly counted, where the limit is far above the whole system's threads.
int ThreadsLeft();

// One step of a spin wait: tells the processor the thread is waiting, or yields without one.
void CpuPause();

// Threads for work that splits into independent pieces: one pool for the program, one worker
// per core, the calling thread working too. Run blocks until every piece is done.
class TWorkerPool {
public:
    // Starts a thread running the given body; the default is std::thread. It may throw, as
    // std::thread does when the system has no thread to give.
    using TThreadMaker = std::function<std::thread(std::function<void()>)>;

    // Workers beside the calling thread; by default one less than the machine's cores, and
    // under a process limit no more than leave a few threads to spare. Workers that cannot be
    // had are done without, down to none: the caller then works alone.
    explicit TWorkerPool(int threads = -1, const TThreadMaker& makeThread = {});
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    // The pool the program shares. It is never destroyed, so that a redraw still running on
    // another thread while the program ends finds its pool in place.
    static TWorkerPool& Shared();

    // Threads that take part in Run, the caller included. The workers are started here or by
    // the first Run that shares its pieces, whichever comes first: a start of the program that
    // never needs them never waits for them.
    int Concurrency() const {
        StartWorkers();
        return int(workers_.size()) + 1;
    }

    // Calls piece(i) for every i in [0, count), spread over the threads, each i at most once.
    // At most `limit` threads take part (0: all). Once a piece has thrown no further piece is
    // started; what it threw is passed on, once, when the pieces under way have stopped. A Run
    // from within one of this pool's own pieces does its pieces on the calling thread.
    void Run(std::size_t count, const std::function<void(std::size_t)>& piece, int limit = 0);

private:
    void StartWorkers() const;
    void Work();
    void TakePieces();
    void RunHere(std::size_t count, const std::function<void(std::size_t)>& piece);
    bool RunningHere() const;

    int wanted_ = 0;
    TThreadMaker makeThread_;
    mutable std::once_flag started_;
    mutable std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(std::size_t)>* piece_ = nullptr;
    std::size_t count_ = 0, next_ = 0;
    int helpersWanted_ = 0, helpersBusy_ = 0, sleeping_ = 0;
    std::atomic<unsigned> generation_ = 0; // changed under mutex_; read without it to spin
    bool stopping_ = false;
    std::exception_ptr error_;
    std::mutex runMutex_; // one Run at a time
};

} // namespace skrivel

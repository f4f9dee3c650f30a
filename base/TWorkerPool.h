#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace skrivel {

// Threads for work that splits into independent pieces: one pool for the program, one worker
// per core, the calling thread working too. Run blocks until every piece is done.
class TWorkerPool {
public:
    // Workers beside the calling thread; by default one less than the machine's cores.
    explicit TWorkerPool(int threads = -1);
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    // The pool the program shares.
    static TWorkerPool& Shared();

    // Threads that take part in Run, the caller included.
    int Concurrency() const { return int(workers_.size()) + 1; }

    // Calls piece(i) for every i in [0, count), spread over the threads, each i exactly once.
    // At most `limit` threads take part (0: all). What a piece throws is passed on once all
    // pieces have stopped.
    void Run(std::size_t count, const std::function<void(std::size_t)>& piece, int limit = 0);

private:
    void Work();
    void TakePieces();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(std::size_t)>* piece_ = nullptr;
    std::size_t count_ = 0, next_ = 0;
    int helpersWanted_ = 0, helpersBusy_ = 0;
    unsigned generation_ = 0;
    bool stopping_ = false;
    std::exception_ptr error_;
    std::mutex runMutex_; // one Run at a time
};

} // namespace skrivel

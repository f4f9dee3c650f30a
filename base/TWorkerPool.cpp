#include "base/TWorkerPool.h"

#include <algorithm>

namespace skrivel {

TWorkerPool::TWorkerPool(int threads) {
    if (threads < 0) threads = std::max(1, int(std::thread::hardware_concurrency())) - 1;
    for (int i = 0; i < threads; ++i)
        workers_.emplace_back([this] { Work(); });
}

TWorkerPool::~TWorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

TWorkerPool& TWorkerPool::Shared() {
    static TWorkerPool pool;
    return pool;
}

void TWorkerPool::TakePieces() {
    // Called with mutex_ held; returns with it held.
    std::unique_lock lock(mutex_, std::adopt_lock);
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
    unsigned seen = generation_;
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && helpersWanted_ > 0); });
        if (stopping_) return;
        seen = generation_;
        --helpersWanted_;
        ++helpersBusy_;
        TakePieces();
        --helpersBusy_;
        if (helpersBusy_ == 0) done_.notify_all();
    }
}

void TWorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& piece, int limit) {
    if (count == 0) return;
    std::lock_guard runLock(runMutex_);
    int helpers = int(workers_.size());
    if (limit > 0) helpers = std::min(helpers, limit - 1);
    helpers = int(std::min<std::size_t>(std::size_t(helpers), count - 1));
    std::unique_lock lock(mutex_);
    piece_ = &piece;
    count_ = count;
    next_ = 0;
    error_ = nullptr;
    helpersWanted_ = helpers;
    ++generation_;
    if (helpers > 0) wake_.notify_all();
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

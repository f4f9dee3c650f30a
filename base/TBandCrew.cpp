// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/TBandCrew.h"

#include "base/TWorkerPool.h"

#include <algorithm>
#include <system_error>

namespace skrivel {

namespace {

// Threads left for the toolkit's and the program's own under a process limit, as the pool
// leaves them.
constexpr int kThreadsForOthers = 6;

} // namespace

TBandCrew::TBandCrew(int threads) {
    threads = std::min(threads, ThreadsLeft() - kThreadsForOthers + 1);
    if (threads <= 1) return;
    workers_.reserve(std::size_t(threads - 1));
    // A group for every thread asked for, made before any starts: the tasks of those that
    // cannot be had are taken by the others.
    groups_ = std::vector<TGroup>(std::size_t(threads));
    for (int t = 1; t < threads; ++t) {
        try {
            workers_.emplace_back([this, t] { Work(std::size_t(t)); });
        } catch (const std::system_error&) {
            break; // no more threads to be had: the ones there are do the work
        }
    }
}

TBandCrew::~TBandCrew() {
    stopping_.store(true, std::memory_order_relaxed);
    // A new run's number wakes every thread to see the stop.
    run_.store(gen_ + 1, std::memory_order_seq_cst);
    run_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

std::size_t TBandCrew::TakeTasks(std::uint32_t gen, std::size_t own, bool others) {
    const std::size_t groups = groups_.size();
    std::size_t did = 0;
    for (std::size_t k = 0; k < (others ? groups : 1); ++k) {
        const std::size_t g = (own + k) % groups;
        std::atomic<std::uint64_t>& next = groups_[g].Next;
        std::uint64_t word = next.load(std::memory_order_acquire);
        while (std::uint32_t(word >> 32) == gen) {
            // Read after the run's number was seen in the group: of this run, as the run
            // cannot end while a task of it is left.
            const std::size_t task = g + std::size_t(word & 0xFFFFFFFFu) * groups;
            if (task >= count_.load(std::memory_order_relaxed)) break;
            const TCall call = call_.load(std::memory_order_relaxed);
            void* const context = context_.load(std::memory_order_relaxed);
            if (!next.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
                                            std::memory_order_acquire))
                continue;
            call(context, task);
            ++did;
            word = word + 1;
        }
    }
    return did;
}

void TBandCrew::Work(std::size_t own) {
    std::uint32_t seen = 0;
    for (;;) {
        std::uint32_t gen = run_.load(std::memory_order_acquire);
        // Spins a while, then sleeps until a run comes.
        const auto until = std::chrono::steady_clock::now() + kSpin;
        for (int spin = 1; gen == seen; ++spin) {
            CpuPause();
            gen = run_.load(std::memory_order_acquire);
            if (gen != seen || spin % 64 != 0 || std::chrono::steady_clock::now() < until) continue;
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            // Woken, or the number moved on before the sleep began.
            run_.wait(seen, std::memory_order_seq_cst);
            sleepers_.fetch_sub(1, std::memory_order_relaxed);
            gen = run_.load(std::memory_order_acquire);
        }
        if (stopping_.load(std::memory_order_relaxed)) return;
        seen = gen;
        if (const std::size_t did = TakeTasks(gen, own, false))
            done_.fetch_add(did, std::memory_order_release);
    }
}

void TBandCrew::RunWith(std::size_t count, TCall call, void* context) {
    if (count == 0) return;
    if (workers_.empty() || count == 1) {
        for (std::size_t i = 0; i < count; ++i)
            call(context, i);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const bool wake = now - lastEnd_ < kWakeWithin;
    call_.store(call, std::memory_order_relaxed);
    context_.store(context, std::memory_order_relaxed);
    count_.store(count, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    const std::uint32_t gen = ++gen_;
    for (TGroup& group : groups_)
        group.Next.store(std::uint64_t(gen) << 32, std::memory_order_relaxed);
    run_.store(gen, std::memory_order_seq_cst);
    // Threads asleep are woken only when runs come close together: after a quiet spell the
    // calling thread is done before they would be up.
    if (wake && sleepers_.load(std::memory_order_seq_cst) > 0) run_.notify_all();
    std::size_t did = TakeTasks(gen, 0, false);
    // The other threads' groups are taken here when their threads sleep, else once they have
    // been given a while: reading every group at every run would cost more than the tasks.
    bool alone = !wake && sleepers_.load(std::memory_order_relaxed) > 0;
    for (int wait = 0; done_.load(std::memory_order_acquire) + did < count; ++wait) {
        if (alone || wait % 128 == 127) {
            did += TakeTasks(gen, 0, true);
            alone = false;
            continue;
        }
        CpuPause();
    }
    lastEnd_ = std::chrono::steady_clock::now();
}

} // namespace skrivel

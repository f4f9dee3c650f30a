// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <type_traits>
#include <vector>

namespace skrivel {

// A few threads kept by one owner for its many small runs of a few microseconds each, such as
// a frame's lines drawn band by band: handing a run out costs about a microsecond, where the
// shared pool's wake-up costs tens. Between runs the threads wait spinning for a while, then
// sleep; a run that follows a long quiet spell (the owner busy elsewhere, another program's
// threads on the cores) is done on the calling thread alone rather than waking them, as its
// work is shorter than their waking.
class TBandCrew {
public:
    // Threads that take part in a run, the calling one included; 1 or less starts none. Threads
    // the system cannot give, or that a process limit would leave too few of, are done without.
    explicit TBandCrew(int threads);
    ~TBandCrew();
    TBandCrew(const TBandCrew&) = delete;
    TBandCrew& operator=(const TBandCrew&) = delete;

    int Threads() const { return int(workers_.size()) + 1; }

    // Calls task(i) for every i in [0, count) on the crew and the calling thread, each once, and
    // returns when all are done, their writes then seen by the caller. One caller at a time; a
    // task must not throw.
    template <typename Task> void Run(std::size_t count, Task&& task) {
        using T = std::remove_reference_t<Task>;
        RunWith(
            count, [](void* t, std::size_t i) { (*static_cast<T*>(t))(i); },
            const_cast<void*>(static_cast<const void*>(&task)));
    }

    // How long a thread spins for the next run before it sleeps, and how soon after the last
    // run one must come for sleeping threads to be woken.
    static constexpr std::chrono::microseconds kSpin{100};
    static constexpr std::chrono::microseconds kWakeWithin{1000};

private:
    using TCall = void (*)(void*, std::size_t);
    void RunWith(std::size_t count, TCall call, void* context);
    void Work(std::size_t own);
    // Takes tasks of run `gen` while any is left in its own group, then, with `others`, in the
    // others'; how many it did.
    std::size_t TakeTasks(std::uint32_t gen, std::size_t own, bool others);

    // A run's tasks are dealt into one group for each thread, task i to group i % Threads():
    // each thread takes the tasks of its own group one by one, and the caller those left in
    // the others (their threads asleep or late), so that a thread called away holds up one task
    // at most. A group's word holds the run's number (high half) and the next of its tasks (low
    // half), taken by a compare-and-swap so that a thread late from a run before takes nothing
    // of this one; on a cache line of its own.
    struct alignas(64) TGroup {
        std::atomic<std::uint64_t> Next{0};
    };
    std::vector<TGroup> groups_;
    std::vector<std::thread> workers_;
    // What the run calls and how many tasks it has, set before its number is published.
    std::atomic<TCall> call_{nullptr};
    std::atomic<void*> context_{nullptr};
    std::atomic<std::size_t> count_{0};
    // Tasks of the run done.
    std::atomic<std::size_t> done_{0};
    // The run's number, published, which the threads spin and sleep on, and how many sleep.
    std::atomic<std::uint32_t> run_{0};
    std::atomic<int> sleepers_{0};
    std::atomic<bool> stopping_{false};
    std::uint32_t gen_ = 0;
    std::chrono::steady_clock::time_point lastEnd_{};
};

} // namespace skrivel

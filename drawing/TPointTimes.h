// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TTimeSteps.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace skrivel {

// A stroke's times as a plain value: its press since the drawing began and, for each point, the
// milliseconds since that press, kept as steps in the compact form (TTimeSteps.h), about a byte
// a point. A mark every 64 points makes any point's time quick to find. Empty: no times.
class TPointTimes {
public:
    bool empty() const { return count_ == 0; }
    // Points that have a time.
    std::size_t size() const { return count_; }
    std::uint64_t StartMs() const { return start_; }
    // Milliseconds from the press to point `point`; the last point's beyond the end.
    std::uint32_t At(std::size_t point) const;
    std::uint32_t LastMs() const { return last_; }
    // Reads points' times as At does, in rising order each step decoded once, for a walk
    // along the stroke; it goes back to a mark for a point before the one asked last.
    class TReader {
    public:
        explicit TReader(const TPointTimes& times) : times_(&times) {}
        std::uint32_t At(std::size_t point) {
            // The point after the one asked last, the walk's usual step: one step decoded.
            if (placed_ && point == point_ + 1 && point + 1 < times_->count_) {
                // Mostly a step of one byte.
                const std::vector<std::uint8_t>& steps = times_->steps_;
                if (at_ < steps.size() && steps[at_] != kTimeEscape) {
                    ms_ += steps[at_++];
                } else {
                    std::uint64_t step = 0;
                    DecodeStep(step);
                    ms_ += step;
                }
                point_ = point;
                return std::uint32_t(ms_);
            }
            return Seek(point);
        }

    private:
        void DecodeStep(std::uint64_t& step);
        std::uint32_t Seek(std::size_t point);
        const TPointTimes* times_;
        // The point whose time is ms_, and where its successor's step begins.
        std::size_t point_ = 0;
        std::size_t at_ = 0;
        std::uint64_t ms_ = 0;
        bool placed_ = false;
    };

    // Begins again with the press at `startMs` and its first point at 0.
    void Start(std::uint64_t startMs);
    // The next point, `ms` after the press (never less than the point before).
    void Add(std::uint32_t ms);
    // The steps after the first point, in the compact form, as the drawing file keeps them.
    const std::vector<std::uint8_t>& Steps() const { return steps_; }
    // Begins again from the press and the steps of `points` points; false, leaving it empty,
    // when the steps are not exactly those of that many points or run past 2^32 - 1 ms.
    bool SetSteps(std::uint64_t startMs, std::span<const std::uint8_t> steps, std::size_t points);
    void clear();

    bool operator==(const TPointTimes& o) const {
        return start_ == o.start_ && count_ == o.count_ && steps_ == o.steps_;
    }

private:
    static constexpr std::size_t kMarkEvery = 64;
    struct TMark {
        std::uint32_t At; // where the step of the marked point's successor begins
        std::uint32_t Ms; // the marked point's time
    };
    std::uint64_t start_ = 0;
    std::size_t count_ = 0;
    std::uint32_t last_ = 0;
    std::vector<std::uint8_t> steps_;
    std::vector<TMark> marks_;
};

} // namespace skrivel

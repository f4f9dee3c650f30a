// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TPointTimes.h"

#include "drawing/TTimeSteps.h"

#include <limits>

namespace skrivel {

// Times are kept as encoded differences in steps_, with last_ as the running total and marks_
// holding a byte offset and time for every 64th point. Start and Add build all of these together,
// SetSteps rebuilds them through Add, and At and TReader decode forward from a mark.
void TPointTimes::clear() {
    start_ = 0;
    count_ = 0;
    last_ = 0;
    steps_.clear();
    marks_.clear();
}

void TPointTimes::Start(std::uint64_t startMs) {
    clear();
    start_ = startMs;
    count_ = 1;
    marks_.push_back({0, 0});
}

void TPointTimes::Add(std::uint32_t ms) {
    // Without a Start, point 0 is made at 0 and `ms` becomes point 1.
    if (count_ == 0) Start(0);
    // Keeps the unsigned difference below from wrapping.
    if (ms < last_) ms = last_;
    std::uint8_t bytes[kTimeEntryMost];
    const std::size_t n = EncodeTimeEntry(ms - last_, bytes);
    steps_.insert(steps_.end(), bytes, bytes + n);
    last_ = ms;
    // count_ is still the new point's index here, and the offset lies past its own step, where
    // point 64's mark finds the step of point 65.
    if (count_ % kMarkEvery == 0) marks_.push_back({std::uint32_t(steps_.size()), ms});
    ++count_;
}

bool TPointTimes::SetSteps(std::uint64_t startMs, std::span<const std::uint8_t> steps,
                           std::size_t points) {
    clear();
    if (points == 0 || steps.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    // At least a byte a step: more steps than bytes cannot be.
    if (points - 1 > steps.size()) return false;
    Start(startMs);
    steps_.reserve(steps.size());
    std::uint64_t ms = 0;
    for (std::size_t at = 0; at < steps.size();) {
        std::uint64_t step = 0;
        // Subtracting from the limit tests the sum without overflowing it.
        if (count_ == points || !DecodeTimeEntry(steps, at, step) ||
            step > std::numeric_limits<std::uint32_t>::max() - ms) {
            clear();
            return false;
        }
        ms += step;
        Add(std::uint32_t(ms));
    }
    if (count_ != points) {
        clear();
        return false;
    }
    return true;
}

std::uint32_t TPointTimes::At(std::size_t point) const {
    if (point + 1 >= count_) return last_;
    const TMark& mark = marks_[point / kMarkEvery];
    std::uint64_t ms = mark.Ms;
    std::size_t at = mark.At;
    std::uint64_t step = 0;
    // Point 130 starts from mark 2, at point 128, and decodes two steps.
    for (std::size_t i = point / kMarkEvery * kMarkEvery; i < point; ++i) {
        DecodeTimeEntry(steps_, at, step);
        ms += step;
    }
    return std::uint32_t(ms);
}

void TPointTimes::TReader::DecodeStep(std::uint64_t& step) {
    DecodeTimeEntry(times_->steps_, at_, step);
}

std::uint32_t TPointTimes::TReader::Seek(std::size_t point) {
    const TPointTimes& t = *times_;
    // Returns without moving the reader, so its place stays valid.
    if (point + 1 >= t.count_) return t.last_;
    if (!placed_ || point < point_ || point - point_ >= kMarkEvery) {
        const TMark& mark = t.marks_[point / kMarkEvery];
        point_ = point / kMarkEvery * kMarkEvery;
        at_ = mark.At;
        ms_ = mark.Ms;
        placed_ = true;
    }
    for (std::uint64_t step = 0; point_ < point; ++point_) {
        DecodeTimeEntry(t.steps_, at_, step);
        ms_ += step;
    }
    return std::uint32_t(ms_);
}

} // namespace skrivel

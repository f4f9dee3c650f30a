// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "output/DrawingFileText.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace skrivel {

// A cursor over bytes of a drawing file that refuses to read past their end ("the file is cut
// short"): a section's payload, or one stroke's points.
class TSectionReader {
public:
    TSectionReader(const unsigned char* p, std::size_t n) : p_(p), end_(p + n) {}

    std::size_t Left() const { return std::size_t(end_ - p_); }
    const unsigned char* Here() const { return p_; }
    void Need(std::size_t n) const {
        if (Left() < n) CutShort();
    }
    template <typename T> T Value() {
        Need(sizeof(T));
        T v;
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return v;
    }
    std::uint8_t U8() { return Value<std::uint8_t>(); }
    // what: a field's name marked with QT_TRANSLATE_NOOP in the file's context.
    bool Bool(const char* what) {
        const std::uint8_t v = U8();
        if (v > 1)
            Damaged(skrivel::DrawingFile::tr("%1 is neither yes nor no").arg(FieldName(what)));
        return v == 1;
    }
    std::uint64_t Varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p_ == end_) CutShort();
            const unsigned char b = *p_++;
            v |= std::uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        RunsOnTooLong();
    }
    void Skip(std::size_t n) {
        Need(n);
        p_ += n;
    }
    // Goes on from a point within the bytes, reached by reading them directly.
    void Seek(const unsigned char* p) { p_ = p; }

private:
    [[noreturn]] static void RunsOnTooLong() {
        Damaged(skrivel::DrawingFile::tr("a number runs on too long"));
    }

    const unsigned char* p_;
    const unsigned char* end_;
};

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class QFileDevice;
class QIODevice;

namespace skrivel {

// A varint of the drawing file: seven bits a byte, the lowest first, the top bit set on every
// byte but the last. p has room for ten bytes.
inline char* PutVarint(char* p, std::uint64_t v) {
    while (v >= 0x80) {
        *p++ = char(v | 0x80);
        v >>= 7;
    }
    *p++ = char(v);
    return p;
}

// Bytes of a drawing file gathered into pieces of about a megabyte and handed to the device;
// a section's length is filled in when it ends, its CRC-32 summed as its bytes go. Throws
// EWriteError ("Stream write error") when the device takes less than all of a piece.
class TSectionWriter {
public:
    explicit TSectionWriter(QIODevice& device);

    bool ToFile() const { return file_ != nullptr; }

    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const char*>(data);
        while (n > 0) {
            const std::size_t take = std::min(n, kPiece);
            const std::size_t at = buffer_.size();
            buffer_.resize(at + take);
            std::memcpy(buffer_.data() + at, p, take);
            if (buffer_.size() >= kPiece) Flush();
            p += take;
            n -= take;
        }
    }
    template <typename T> void Value(T v) { Bytes(&v, sizeof v); }
    void U8(std::uint8_t v) { buffer_.push_back(char(v)); }
    void Varint(std::uint64_t v) {
        while (v >= 0x80) {
            buffer_.push_back(char(v | 0x80));
            v >>= 7;
        }
        buffer_.push_back(char(v));
    }
    void MaybeFlush() {
        if (buffer_.size() >= kPiece) Flush();
    }
    // Bytes of a section whose CRC-32 is known already, written as they are.
    void Summed(const char* data, std::size_t n, unsigned long crc);

    void BeginSection(const char (&tag)[4]);
    void EndSection();
    void Flush();

private:
    void StartWriteback();
    [[noreturn]] static void WriteError();

    static constexpr std::size_t kPiece = 1 << 20;
    static constexpr qint64 kWriteback = qint64(4) << 20;
    QIODevice& device_;
    QFileDevice* const file_;
    qint64 writtenBack_ = 0;
    std::vector<char> buffer_;
    qint64 sectionStart_ = 0;
    std::uint64_t sectionBytes_ = 0;
    unsigned long crc_ = 0;
    bool inSection_ = false;
};

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/TSectionWriter.h"

#include "base/Crc32.h"
#include "base/Exceptions.h"
#include "output/DrawingFormat.h"

#include <QCoreApplication>
#include <QFileDevice>

#include <fcntl.h>
#include <zlib.h>

namespace skrivel {

TSectionWriter::TSectionWriter(QIODevice& device)
    : device_(device), file_(qobject_cast<QFileDevice*>(&device)) {
    buffer_.reserve(kPiece + 64);
}

void TSectionWriter::Summed(const char* data, std::size_t n, unsigned long crc) {
    Flush();
    crc_ = crc32_combine(crc_, crc, z_off_t(n));
    sectionBytes_ += n;
    while (n > 0) {
        const std::size_t take = std::min<std::size_t>(n, std::size_t(1) << 30);
        if (device_.write(data, qint64(take)) != qint64(take)) WriteError();
        data += take;
        n -= take;
    }
    StartWriteback();
}

void TSectionWriter::BeginSection(const char (&tag)[4]) {
    Flush();
    sectionStart_ = device_.pos();
    crc_ = crc32(0, nullptr, 0);
    inSection_ = true;
    sectionBytes_ = 0;
    Bytes(tag, 4);
    Value<std::uint64_t>(0);
}

void TSectionWriter::EndSection() {
    Flush();
    inSection_ = false;
    const std::uint64_t length = sectionBytes_ - kSectionHeaderSize;
    const std::uint32_t crc = std::uint32_t(crc_);
    Value(crc);
    Flush();
    const qint64 end = device_.pos();
    if (!device_.seek(sectionStart_ + 4)) WriteError();
    Value(length);
    Flush();
    if (!device_.seek(end)) WriteError();
}

void TSectionWriter::Flush() {
    if (buffer_.empty()) return;
    if (inSection_) {
        // The tag and the payload are summed; the length, still zero, is not.
        std::size_t skip = 0;
        const auto* p = reinterpret_cast<const Bytef*>(buffer_.data());
        std::size_t n = buffer_.size();
        if (sectionBytes_ < kSectionHeaderSize) {
            // The tag sits in the first piece with the length.
            crc_ = crc32(crc_, p, 4);
            skip = kSectionHeaderSize;
        }
        crc_ = Crc32(crc_, p + skip, n - skip);
        sectionBytes_ += n;
    }
    if (device_.write(buffer_.data(), qint64(buffer_.size())) != qint64(buffer_.size()))
        WriteError();
    buffer_.clear();
    StartWriteback();
}

// On a file, what is written goes to the disk every few megabytes without being waited for, so
// that the disk works while the cores encode what follows and the sync at the end finds little
// left to do. Only a start: the sync still makes it durable.
void TSectionWriter::StartWriteback() {
    if (file_ == nullptr || file_->handle() < 0) return;
    const qint64 at = device_.pos();
    if (at - writtenBack_ < kWriteback) return;
    if (!file_->flush()) WriteError();
    (void)::sync_file_range(file_->handle(), writtenBack_, at - writtenBack_,
                            SYNC_FILE_RANGE_WRITE);
    writtenBack_ = at;
}

void TSectionWriter::WriteError() {
    throw EWriteError(QCoreApplication::translate("skrivel::Errors", "Stream write error"));
}

} // namespace skrivel

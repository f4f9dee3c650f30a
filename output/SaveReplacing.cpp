// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/SaveReplacing.h"

#include "base/Exceptions.h"
#include "output/TSafeReplace.h"

#include <QBuffer>

namespace skrivel {

void SaveReplacing(const QString& fileName, const std::function<void(QIODevice&)>& write,
                   int mode) {
    TSafeReplace file(fileName, mode);
    // A throw leaves the temporary file to the replace, which removes it.
    try {
        write(file.Device());
    } catch (const EWriteError&) {
        // The file knows why the writing stopped.
        file.RethrowWithReason();
    }
    file.Commit();
}

QByteArray EncodeToBytes(const std::function<void(QIODevice&)>& write) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    return bytes;
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace skrivel {

// Creates the file or replaces it through a safe replace (TSafeReplace): write puts the new
// contents on the device, then they become the file's. A failure leaves the old file as it was
// and nothing else behind. Throws EFCreateError when the file cannot be created, EWriteError
// ("Stream write error" with the system's reason where it has one, a full disk) when the
// writing fails part-way; whatever else write throws passes through. A mode (such as 0600)
// gives a new file those permissions whatever the umask; -1 leaves them to it.
void SaveReplacing(const QString& fileName, const std::function<void(QIODevice&)>& write,
                   int mode = -1);

// What write puts on a device, as bytes in memory.
QByteArray EncodeToBytes(const std::function<void(QIODevice&)>& write);

} // namespace skrivel

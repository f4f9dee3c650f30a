// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testkit/core/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <stdexcept>

namespace skrivel {

// Reads, writes and lists files for tests. Failure to open for reading is folded into the result,
// so a caller cannot tell a missing file from an empty one, while a failed write throws.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // QFile's write gives -1 on error and may take fewer bytes than asked; comparing with the size
    // catches both.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
}

QStringList Listing(const QString& dir) {
    QStringList names;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next();
    // Directory order is up to the file system; sorting makes two listings comparable.
    names.sort();
    return names;
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace skrivel {

// The file's bytes; empty when it cannot be read.
QByteArray ReadAll(const QString& path);

// Creates or replaces the file with the bytes; throws std::runtime_error when it cannot, which
// fails the test that asked.
void WriteFile(const QString& path, const QByteArray& bytes);

// Every entry below dir, hidden ones included, sorted: a test sees a leftover temporary file.
QStringList Listing(const QString& dir);

} // namespace skrivel

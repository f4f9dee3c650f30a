// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;
class QImage;

namespace skrivel {

// PNG through libspng. A picture of at most 256 colours, as drawings nearly always are, is
// written with a palette at the fewest bits a pixel that holds them, which makes it both
// smaller and faster than 24-bit colour; any other picture as 24-bit colour.
void WritePng(QIODevice& device, const QImage& image);
QByteArray EncodePng(const QImage& image);

// Saves through a safe replace (TSafeReplace), as the bitmap is saved. Throws EFCreateError when
// the file cannot be created, EWriteError when the writing fails part-way.
void SavePngToFile(const QString& fileName, const QImage& image);

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QImage;

namespace skrivel {

// Saves the image as a 24-bit BMP file, creating it or replacing an existing one. The file is
// written beside the target and moved over it only when complete, so a failure leaves the old
// file as it was and nothing else behind (see TSafeReplace, also for links and modes). Throws
// EFormatLimit, writing nothing, when the image is too large for the format (over 4 GiB),
// EFCreateError when the file cannot be created, EWriteError when the writing fails part-way.
void SaveBitmapToFile(const QString& fileName, const QImage& image);

} // namespace skrivel

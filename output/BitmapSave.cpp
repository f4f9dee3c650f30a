// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/BitmapSave.h"

#include "base/Exceptions.h"
#include "base/TWorkerPool.h"
#include "output/TSafeReplace.h"
#include "raster/BitmapFile.h"

#include <QImage>

namespace skrivel {

void SaveBitmapToFile(const QString& fileName, const QImage& image) {
    // Refused before the old file is touched.
    CheckBitmap24Size(image.width(), image.height());
    TSafeReplace file(fileName);
    // A throw leaves the temporary file to the replace, which removes it.
    // The rows are encoded on all cores: the disk, not the encoding, is to set the pace.
    try {
        WriteBitmap24(file.Device(), image, [](std::size_t count, const auto& piece) {
            TWorkerPool::Shared().Run(count, piece);
        });
    } catch (const EWriteError&) {
        // The file knows why the writing stopped.
        file.RethrowWithReason();
    }
    file.Commit();
}

} // namespace skrivel

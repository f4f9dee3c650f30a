// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/BitmapSave.h"

#include "base/Exceptions.h"
#include "base/TWorkerPool.h"
#include "output/SaveReplacing.h"
#include "raster/BitmapFile.h"

#include <QImage>

namespace skrivel {

void SaveBitmapToFile(const QString& fileName, const QImage& image) {
    // Refused before the old file is touched.
    CheckBitmap24Size(image.width(), image.height());
    // The rows are encoded on all cores: the disk, not the encoding, is to set the pace.
    SaveReplacing(fileName, [&](QIODevice& device) {
        WriteBitmap24(device, image, [](std::size_t count, const auto& piece) {
            TWorkerPool::Shared().Run(count, piece);
        });
    });
}

} // namespace skrivel

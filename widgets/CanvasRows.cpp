// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/CanvasRows.h"

#include <cstring>

namespace skrivel {

bool TakesRowsAsTheyAre(const QImage& target, const QImage& canvas) {
    if (!target.isDetached() || target.devicePixelRatio() != 1.0 ||
        canvas.devicePixelRatio() != 1.0)
        return false;
    if (target.format() == canvas.format()) return true;
    return canvas.format() == QImage::Format_RGB32 &&
           (target.format() == QImage::Format_ARGB32 ||
            target.format() == QImage::Format_ARGB32_Premultiplied);
}

void CopyRowsInto(QImage& target, QPoint offset, const QImage& image, const QRegion& area) {
    const int bytes = image.depth() / 8;
    const qsizetype from = image.bytesPerLine(), to = target.bytesPerLine();
    uchar* bits = target.bits();
    for (const QRect& r : area) {
        const uchar* src = image.constScanLine(r.top()) + qsizetype(r.left()) * bytes;
        uchar* dst =
            bits + qsizetype(r.top() + offset.y()) * to + qsizetype(r.left() + offset.x()) * bytes;
        const std::size_t width = std::size_t(r.width()) * std::size_t(bytes);
        for (int y = 0; y < r.height(); ++y, src += from, dst += to)
            std::memcpy(dst, src, width);
    }
}

} // namespace skrivel

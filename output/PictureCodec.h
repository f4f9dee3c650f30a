// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawingDocument.h"

#include <QImage>

namespace skrivel {

class TSectionReader;
class TSectionWriter;

// The picture section: the canvas as runs of one colour along each row, a varint count, then
// blue, green, red. Drawings are mostly flat colour, so this is small, and far faster than a
// general compressor. Bands of rows are encoded and decoded on the pool's threads.
void WritePicture(TSectionWriter& w, const QImage& picture);
// Into doc.Picture, at the canvas size doc already has. Throws EDrawingFileError for runs that
// do not add up, a picture of another size or one too large.
void ReadPicture(TSectionReader r, TDrawingDocument& doc);

} // namespace skrivel

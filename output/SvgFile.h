// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace skrivel {

class TDrawingEngine;

// The drawing as vectors: exactly the lines the canvas draws for it (every rotated copy and
// mirror image, the same end points, the stroke's width and colour, round caps), one group per
// stroke so that an editor can pick a stroke, and the guides when they are shown, all on the
// white canvas. Each fill is a filled path along the edges of the pixels it filled on a canvas
// of this size, in its place among the strokes.
void WriteSvg(QIODevice& device, const TDrawingEngine& engine);
QByteArray EncodeSvg(const TDrawingEngine& engine);

// Saves through a safe replace (TSafeReplace). Throws EFCreateError when the file cannot be
// created, EWriteError when the writing fails part-way.
void SaveSvgToFile(const QString& fileName, const TDrawingEngine& engine);

} // namespace skrivel

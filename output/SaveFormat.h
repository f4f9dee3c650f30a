// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

class QImage;

namespace skrivel {

class TDrawingEngine;

// What the Save button can write. A time-lapse video is made by the window and the command
// line (video/Timelapse.h), not by SaveInFormat.
enum class TSaveFormat { Bitmap, Png, Svg, Drawing, Timelapse };

// The Save dialog's types: the original "bmp" first, and the default, then the others in the
// order of TSaveFormat. Built when asked, in the language installed by then.
QString SaveFilter();
// The Open dialog's types: drawings, then any file.
QString OpenFilter();

// The format a file name's extension names (any case), if it names one.
std::optional<TSaveFormat> FormatOfName(const QString& fileName);
// A typed known extension chooses the format; otherwise the type selected in the dialog
// (1 for the first) does.
TSaveFormat ChooseSaveFormat(const QString& fileName, int filterIndex);

// Writes the drawing in the format through the safe replace: the pictures from the canvas image
// (kept at the canvas's size, so saved whole), the lines and the drawing from the engine.
void SaveInFormat(const QString& fileName, TSaveFormat format, const TDrawingEngine& engine,
                  const QImage& canvas);

} // namespace skrivel

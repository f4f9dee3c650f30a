// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/SaveFormat.h"

#include "base/Exceptions.h"
#include "output/BitmapSave.h"
#include "output/DrawingFile.h"
#include "output/PngFile.h"
#include "output/SvgFile.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace skrivel {

// Ties the dialogs' file types to the code that writes each format. For a save, ChooseSaveFormat
// settles the format from the typed name or the selected filter, and SaveInFormat passes the
// canvas image or the engine to that format's writer. The filter is label and pattern pairs split
// by bars, and their order must match the case numbers in ChooseSaveFormat, or a selected type
// would save as another.
QString SaveFilter() {
    // "bmp" is the type's name as the Save dialog has always shown it, not a text to translate.
    return QStringLiteral("bmp|*.bmp|") +
           QCoreApplication::translate("skrivel::SaveFormat", "PNG image") +
           QStringLiteral("|*.png|") +
           QCoreApplication::translate("skrivel::SaveFormat", "SVG image") +
           QStringLiteral("|*.svg|") +
           QCoreApplication::translate("skrivel::SaveFormat", "Skrivel drawing") +
           QStringLiteral("|*.skrivel|") +
           QCoreApplication::translate("skrivel::SaveFormat", "Time-lapse video") +
           QStringLiteral("|*.mp4;*.webm;*.webp");
}

// The drawing label has the same context and text as in SaveFilter, so one translation serves
// both.
QString OpenFilter() {
    return QCoreApplication::translate("skrivel::SaveFormat", "Skrivel drawing") +
           QStringLiteral("|*.skrivel|") +
           QCoreApplication::translate("skrivel::SaveFormat", "All files") + QStringLiteral("|*");
}

// Only what follows the last dot counts: "a.png.SVG" gives Svg, and a name without a dot gives
// none.
std::optional<TSaveFormat> FormatOfName(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("bmp")) return TSaveFormat::Bitmap;
    if (ext == QLatin1String("png")) return TSaveFormat::Png;
    if (ext == QLatin1String("svg")) return TSaveFormat::Svg;
    if (ext == QLatin1String("skrivel")) return TSaveFormat::Drawing;
    if (ext == QLatin1String("mp4") || ext == QLatin1String("webm") || ext == QLatin1String("webp"))
        return TSaveFormat::Timelapse;
    return std::nullopt;
}

// With filterIndex 3, "a.png" is still Png, while "a" or "a.txt" becomes Svg.
TSaveFormat ChooseSaveFormat(const QString& fileName, int filterIndex) {
    if (const auto format = FormatOfName(fileName)) return *format;
    switch (filterIndex) {
    case 2:
        return TSaveFormat::Png;
    case 3:
        return TSaveFormat::Svg;
    case 4:
        return TSaveFormat::Drawing;
    case 5:
        return TSaveFormat::Timelapse;
    // Index 1 lands here, as does anything outside 2 to 5.
    default:
        return TSaveFormat::Bitmap;
    }
}

void SaveInFormat(const QString& fileName, TSaveFormat format, const TDrawingEngine& engine,
                  const QImage& canvas) {
    // Without a default, a format added to TSaveFormat but not here would write nothing and raise
    // no error.
    switch (format) {
    case TSaveFormat::Bitmap:
        SaveBitmapToFile(fileName, canvas);
        break;
    case TSaveFormat::Png:
        SavePngToFile(fileName, canvas);
        break;
    case TSaveFormat::Svg:
        SaveSvgToFile(fileName, engine);
        break;
    case TSaveFormat::Drawing:
        SaveDrawingToFile(fileName, engine);
        break;
    // A name such as "a.mp4" chooses this format, so callers must handle it beforehand; the throw
    // comes before any file is touched.
    case TSaveFormat::Timelapse:
        throw Exception(
            QStringLiteral("Cannot create file %1: a video is not a picture").arg(fileName));
    }
}

} // namespace skrivel

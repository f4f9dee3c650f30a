#include "output/BitmapSave.h"

#include "raster/BitmapFile.h"
#include "raster/Exceptions.h"

#include <QImage>
#include <QSaveFile>

namespace skrivel {

namespace {

QString CannotCreate(const QString& fileName) {
    return QStringLiteral("Cannot create file ") + fileName;
}

} // namespace

void SaveBitmapToFile(const QString& fileName, const QImage& image) {
    QSaveFile file(fileName);
    // No fallback to writing in place where the folder refuses the temporary file: that would
    // put the old file at risk again.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) throw EFCreateError(CannotCreate(fileName));
    // A throw leaves the temporary file to QSaveFile, which removes it.
    WriteBitmap24(file, image);
    if (!file.commit()) {
        if (file.error() == QFileDevice::RenameError) throw EFCreateError(CannotCreate(fileName));
        throw EWriteError(QStringLiteral("Stream write error"));
    }
}

} // namespace skrivel

#include "output/BitmapSave.h"

#include "output/TSafeReplace.h"
#include "raster/BitmapFile.h"

namespace skrivel {

void SaveBitmapToFile(const QString& fileName, const QImage& image) {
    TSafeReplace file(fileName);
    // A throw leaves the temporary file to the replace, which removes it.
    WriteBitmap24(file.Device(), image);
    file.Commit();
}

} // namespace skrivel

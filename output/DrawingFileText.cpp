// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/DrawingFileText.h"

#include "output/DrawingFile.h"

namespace skrivel {

// The context must be spelled as in the QT_TRANSLATE_NOOP marks, or the lookup finds nothing and
// gives the English back.
QString FieldName(const char* what) {
    return QCoreApplication::translate("skrivel::DrawingFile", what);
}

// Throws the reason alone; LoadDrawingFromFile catches it and throws again with the file's name in
// front.
void FailReading(const QString& reason) {
    throw EDrawingFileError(reason);
}

void Damaged(const QString& what) {
    FailReading(skrivel::DrawingFile::tr("the file is damaged (%1)").arg(what));
}

void CutShort() {
    FailReading(skrivel::DrawingFile::tr("the file is cut short"));
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>

namespace skrivel {

// The drawing file's texts for users, all in one translation context:
// skrivel::DrawingFile::tr(text), spelled in full so that the catalogue tools file every text
// under that context wherever it stands. Names of fields are marked with QT_TRANSLATE_NOOP in the
// same context and translated by FieldName only when a fault is reported. Without an application
// object tr() gives the English back, so the file code still works on its own.
class DrawingFile {
    Q_DECLARE_TR_FUNCTIONS(skrivel::DrawingFile)
};

// A field's name marked with QT_TRANSLATE_NOOP("skrivel::DrawingFile", ...), translated.
QString FieldName(const char* what);

// The reader's faults, for users after "Cannot open drawing %1: ".
[[noreturn]] void FailReading(const QString& reason);
// "the file is damaged (what)".
[[noreturn]] void Damaged(const QString& what);
[[noreturn]] void CutShort();

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

namespace skrivel {

// Loads the program's catalogue and Qt's own (the dialogs' texts) for the locale, from the
// folder given or else where the program finds them: installed beside it, or in the build
// tree. English needs no catalogue. True when the program's catalogue was found.
bool InstallTranslations(const QLocale& locale = QLocale(), const QString& folder = {});

} // namespace skrivel

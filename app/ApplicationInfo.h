// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

namespace skrivel {

// The program's name as users see it: the window title and the title of error reports.
inline const QString kApplicationTitle = QStringLiteral("Skrivel 2");
// The attribution pushed to the right end of the title bar, in English and in the user's language.
inline const QString kAttribution = QStringLiteral("Draw, spin and mirror: a toy for idle hands");
QString Attribution();
// The reverse-DNS id that names the menu entry, the icon and the metadata; the build sets it.
inline const QString kApplicationId = QStringLiteral(SKRIVEL_APP_ID);

// The icon theme's icon of that id, else the one built into the program.
QIcon ApplicationIcon();
// The built-in icon, in every size it was rendered in.
QIcon BuiltInApplicationIcon();

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ApplicationInfo.h"

#include <QCoreApplication>
#include <QDirIterator>

namespace skrivel {

QIcon BuiltInApplicationIcon() {
    QIcon icon;
    QDirIterator it(QStringLiteral(":/%1/icons").arg(kApplicationId), {QStringLiteral("*.png")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        icon.addFile(it.next());
    return icon;
}

QString Attribution() {
    return QCoreApplication::translate("skrivel::ApplicationInfo",
                                       "Draw, spin and mirror: a toy for idle hands");
}

QIcon ApplicationIcon() {
    // Installed, the theme's copy wins, so a theme may restyle it.
    return QIcon::fromTheme(kApplicationId, BuiltInApplicationIcon());
}

} // namespace skrivel

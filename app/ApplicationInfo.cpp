// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ApplicationInfo.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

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

namespace {

// Whether the program's own icon is installed in the desktop's icon folders: every install puts
// the scalable one there. Without it no theme has the icon, and asking the theme would only
// walk its folders in vain at every start.
bool IconInstalled() {
    const QString file = QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(kApplicationId);
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (QFileInfo::exists(folder + QLatin1Char('/') + file)) return true;
    return false;
}

} // namespace

QIcon ApplicationIcon() {
    // Installed, the theme's copy wins, so a theme may restyle it. Looked up once: the
    // application and its window both ask as the program starts, and each look walks the
    // theme's folders and the built-in sizes. Kept to the end, never destroyed after the
    // application object.
    static const QIcon* const icon =
        new QIcon(IconInstalled() ? QIcon::fromTheme(kApplicationId, BuiltInApplicationIcon())
                                  : BuiltInApplicationIcon());
    return *icon;
}

} // namespace skrivel

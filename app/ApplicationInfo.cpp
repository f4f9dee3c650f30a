// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ApplicationInfo.h"

#include "app/IconPixels.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QStandardPaths>

namespace skrivel {

QIcon BuiltInApplicationIcon() {
    // Kept as the window system takes them: the pixmaps neither copy nor convert the pixels,
    // and nothing is decoded.
    QIcon icon;
    for (const TIconPixels& size : BuiltInIconPixels())
        icon.addPixmap(QPixmap::fromImage(
            QImage(size.Argb, size.Side, size.Side, size.Side * 4, QImage::Format_ARGB32),
            Qt::NoFormatConversion));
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

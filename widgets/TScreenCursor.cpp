// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TScreenCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace skrivel {

THourGlass::THourGlass() {
    if (qGuiApp) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        shown_ = true;
    }
}

THourGlass::~THourGlass() {
    if (shown_ && qGuiApp) QGuiApplication::restoreOverrideCursor();
}

} // namespace skrivel

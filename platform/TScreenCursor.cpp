/*
 * Shows the wait cursor while a THourGlass lives; nested ones stack.
 */
#include "platform/TScreenCursor.h"

#include <QCursor>
#include <QGuiApplication>

THourGlass::THourGlass() {
    if (qGuiApp) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        shown_ = true;
    }
}

THourGlass::~THourGlass() {
    // Without its own push, this would pop another's cursor.
    if (shown_ && qGuiApp) QGuiApplication::restoreOverrideCursor();
}

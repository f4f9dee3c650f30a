// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TAccessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace skrivel {

namespace {

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    // Only once the control is made and until it goes: while it is being built or destroyed
    // it is a plain widget.
    if (auto* control = dynamic_cast<TAccessibleControl*>(object)) return control->MakeAccessible();
    // A window of our own is a window, not the unnamed client area Qt takes a plain widget for.
    if (auto* window = qobject_cast<QWidget*>(object);
        window && window->isWindow() &&
        className == QLatin1String(object->metaObject()->className()) &&
        className.startsWith(QLatin1String("skrivel::")))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

} // namespace

QStringList AccessiblePressActions() {
    return {QAccessibleActionInterface::pressAction()};
}

void InstallAccessibleControls() {
    // The comma expression turns a call without a result into an initialiser, and a local static
    // is initialised once, so later calls do nothing.
    static const bool installed = (QAccessible::installFactory(&Factory), true);
    (void)installed;
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QAccessibleInterface;

namespace skrivel {

// A control of our own that says what it is to screen readers. The factory asks the control
// rather than knowing every kind of control: the colour swatch, the page control with its
// tabs, its pages and the image control each answer for themselves.
class TAccessibleControl {
public:
    // A new interface for this control, which Qt takes over.
    virtual QAccessibleInterface* MakeAccessible() = 0;

protected:
    ~TAccessibleControl() = default;
};

// Makes our own controls known to screen readers through Qt's accessibility interface, and a
// window of our own a window. The application object installs it once, as it starts.
void InstallAccessibleControls();

// The press action alone, which the buttons and tabs offer.
QStringList AccessiblePressActions();

} // namespace skrivel

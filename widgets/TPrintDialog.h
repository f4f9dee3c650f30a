// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace skrivel {

// The print dialog on the global printer object (Printer()). Execute returns true when the user
// confirms; the chosen printer and its settings are then those of the printer object. Throws
// EPrinter before anything is shown when the system has no default printer.
class TPrintDialog {
public:
    bool Execute(QWidget* parent);
};

} // namespace skrivel

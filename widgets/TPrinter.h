// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QPrinter;

namespace skrivel {

// The program's one printer object, shared by the print dialog and printing. Made on first use
// on the system's default printer; the print dialog changes its printer and settings.
QPrinter& Printer();

} // namespace skrivel

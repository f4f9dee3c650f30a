// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TPrinter.h"

#include <QCoreApplication>
#include <QPrinter>

namespace skrivel {

namespace {

QPrinter* thePrinter = nullptr;

void FreePrinter() {
    delete thePrinter;
    thePrinter = nullptr;
}

} // namespace

QPrinter& Printer() {
    if (!thePrinter) {
        // At the printer's own resolution.
        thePrinter = new QPrinter(QPrinter::HighResolution);
        // Freed with the application, while the print support it comes from is still loaded.
        qAddPostRoutine(FreePrinter);
    }
    return *thePrinter;
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TPrintDialog.h"

#include "base/Exceptions.h"
#include "widgets/TPrinter.h"

#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace skrivel {

bool TPrintDialog::Execute(QWidget* parent) {
    // Asked anew each time: printers come and go while the program runs.
    if (QPrinterInfo::defaultPrinter().isNull())
        throw EPrinter(QCoreApplication::translate(
            "skrivel::Errors", "There is no default printer currently selected"));
    QPrinter& printer = Printer();
    QPrintDialog dialog(&printer, parent);
    // The job is always the one page.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace skrivel

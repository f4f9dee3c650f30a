// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TOpenDialog.h"

#include "widgets/TSaveDialog.h"

#include <QFileDialog>

namespace skrivel {

bool TOpenDialog::Execute(QWidget* parent) {
    QFileDialog dialog(parent);
    // The desktop's own dialog where it offers one, as the save dialog.
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = TSaveDialog::NameFilters(Filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!FileName.isEmpty()) dialog.selectFile(FileName);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    FileName = chosen.first();
    return true;
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TColorDialog.h"

#include <QColorDialog>

namespace skrivel {

bool TColorDialog::Execute(QWidget* parent) {
    QColorDialog dialog(ColorToQColor(Color), parent);
    // Qt's own dialog on every desktop, so it behaves the same everywhere.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    Color = QColorToColor(dialog.selectedColor());
    return true;
}

} // namespace skrivel

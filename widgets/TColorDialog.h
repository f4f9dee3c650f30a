// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "raster/TColor.h"

class QWidget;

namespace skrivel {

// The colour picker: Execute shows it preset to Color and returns true when the user confirms,
// leaving the chosen colour in Color.
class TColorDialog {
public:
    TColor Color = clBlack;
    bool Execute(QWidget* parent);
};

} // namespace skrivel

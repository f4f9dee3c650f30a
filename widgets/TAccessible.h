// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace skrivel {

// Makes our own controls known to screen readers through Qt's accessibility interface: the
// colour swatch as a button with its colour as the value and a press action, the page control as
// a list of page tabs with the selected one marked, the image control as a canvas. Idempotent;
// the controls call it as they are made.
void InstallAccessibleControls();

} // namespace skrivel

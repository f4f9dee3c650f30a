// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPalette>

namespace skrivel {

// A dark desktop's palette, light text on dark faces, as dark themes for Qt's Fusion style set it.
QPalette DarkPalette();

} // namespace skrivel

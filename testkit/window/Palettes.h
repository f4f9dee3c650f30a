#pragma once

#include <QPalette>

namespace skrivel {

// A dark desktop's palette, light text on dark faces, as dark themes for Qt's Fusion style set it.
QPalette DarkPalette();

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testkit/window/Palettes.h"

namespace skrivel {

// Builds a palette from one face colour, then sets the roles one by one. The order matters:
// setColor without a group sets a role for the active, inactive and disabled groups alike.
QPalette DarkPalette() {
    const QColor face(53, 53, 53), base(42, 42, 42), text(Qt::white), dimmed(127, 127, 127);
    QPalette p(face); // works out the bevel shades from the face
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dimmed);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(42, 130, 218));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, text);
    // Comes after the general colours, which would otherwise overwrite the dimmed ones: disabled
    // text is (127, 127, 127), while enabled text stays white.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dimmed);
    return p;
}

} // namespace skrivel

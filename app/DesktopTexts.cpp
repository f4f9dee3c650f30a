// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DesktopTexts.h"

#include <QtGlobal>

namespace skrivel {

namespace {
// Holds the English texts that the desktop shows for the program and hands them out as one
// read-only list. QT_TRANSLATE_NOOP leaves each string as it is and only marks it for Qt's
// lupdate, so no translation happens here: whoever reads the list looks each text up under the
// context. That context is spelled out in every entry because lupdate reads the source and needs a
// literal; it must stay equal to kDesktopTextContext. The English text is itself the lookup key,
// so changing one, even by a comma, parts it from its translations.
const char* const kTexts[] = {
    // the menu entry
    QT_TRANSLATE_NOOP("skrivel::DesktopEntry", "Skrivel 2"),
    QT_TRANSLATE_NOOP("skrivel::DesktopEntry", "Drawing Toy"),
    QT_TRANSLATE_NOOP("skrivel::DesktopEntry",
                      "Draw freehand strokes that are spun and mirrored as in a kaleidoscope"),
    QT_TRANSLATE_NOOP("skrivel::DesktopEntry", "draw;paint;doodle;kaleidoscope;mirror;rotate;"),
    // the software centre's summary and description
    QT_TRANSLATE_NOOP("skrivel::DesktopEntry",
                      "Skrivel 2 is a drawing toy. Drag with the left mouse button on the white "
                      "canvas to draw freehand strokes; a right or middle click fills an area "
                      "with the fill colour."),
    QT_TRANSLATE_NOOP("skrivel::DesktopEntry",
                      "Rotate draw: every new piece of a stroke is also drawn turned about the "
                      "centre of the canvas, a chosen number of degrees, a chosen number of "
                      "times."),
    QT_TRANSLATE_NOOP("skrivel::DesktopEntry",
                      "Kaleidoscope: every new piece is mirrored in a fan of two-sided mirrors "
                      "through the centre."),
    QT_TRANSLATE_NOOP("skrivel::DesktopEntry",
                      "Undo the last stroke, redraw, clear, print, and save the picture as a BMP "
                      "or PNG file, or the lines as SVG."),
    QT_TRANSLATE_NOOP("skrivel::DesktopEntry",
                      "Save the drawing itself and open it again later, at any window size; "
                      "export it at any size from the command line."),
    QT_TRANSLATE_NOOP("skrivel::DesktopEntry",
                      "The drawing is kept as strokes, so it is redrawn and rescaled whenever the "
                      "window changes size."),
    QT_TRANSLATE_NOOP("skrivel::DesktopEntry",
                      "A kaleidoscope drawing with its mirror lines shown"),
};
} // namespace

// A view of the static array, not a copy: it stays valid for the whole run, and its length follows
// the array, so a new entry needs no count changed.
std::span<const char* const> DesktopTexts() {
    return kTexts;
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>

namespace skrivel {

// The Info page text; several lines end in blanks on purpose. A translation may break its lines
// where it likes: the memo wraps them at its width anyway.
inline constexpr const char* kInfoText =
    QT_TRANSLATE_NOOP("skrivel::InfoText", "Welcome to Skrivel 2!\n"
                                           "\n"
                                           "Click and drag to draw.\n"
                                           "\n"
                                           "Select PEN page to change\n"
                                           "pen color and width.  Also set\n"
                                           "color used to fill right clicked\n"
                                           "image areas.\n"
                                           "\n"
                                           "ROTATE DRAW page draws \n"
                                           "multiple copies of your drawing, \n"
                                           "each rotated by specified \n"
                                           "degrees and specified number \n"
                                           "of times.  Checkbox activates \n"
                                           "or deactivates.\n"
                                           "\n"
                                           "KALEIDOSCOPE page sets \n"
                                           "first mirror angle and angle \n"
                                           "between mirrors for \n"
                                           "kaleidoscope effect.\n"
                                           "\n"
                                           "Notes:  \n"
                                           "\n"
                                           "Kaleidoscope and rotate draw \n"
                                           "can both be activated at the \n"
                                           "same time, but you probably \n"
                                           "won't like the result.\n"
                                           "\n"
                                           "Kaleidosope mirrors are \n"
                                           "\"magic\" 2-way virtual mirrors so \n"
                                           "entire drawing is reflected \n"
                                           "multiple times,  not just the \n"
                                           "portion between the mirrors.  \n"
                                           "\n"
                                           "Area fill changes color of \n"
                                           "clicked spot in all directions \n"
                                           "until a different color is found.  \n"
                                           "Fill is not preserved when \n"
                                           "image is redrawn so it's best to \n"
                                           "save it 'til last.   \n"
                                           "\n"
                                           "Have fun!");

// The text in the user's language.
inline QString InfoText() {
    // The constant is only marked for translation where it is defined, because lupdate cannot see
    // through a variable passed to translate; the context here must therefore equal the one in
    // that mark. The whole English text is the key: changing any character of it, even a blank at
    // a line's end or the spelling of a word, makes existing translations miss, and the English
    // text is then returned. The lookup is made at each call, so the result follows the
    // translators installed at that moment, and a call made before they are installed gives
    // English.
    return QCoreApplication::translate("skrivel::InfoText", kInfoText);
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace skrivel {

// Where the window's colours come from. The system colours (the face of the window and its
// controls, the window text) are the palette's roles, so a dark desktop stays readable; a colour
// the window fixes comes with a text colour chosen to read on it.

// Relative luminance and contrast ratio (1 to 21) as the web's accessibility guidelines define
// them.
double RelativeLuminance(const QColor& color);
double ContrastRatio(const QColor& a, const QColor& b);

// Black or white, whichever contrasts more with the background.
QColor ReadableTextOn(const QColor& background);

// Gives the widget a fixed background in the role `background`, in every colour group, and the
// readable text colour on it in the role `text`.
void SetFixedBackground(QWidget* widget, QPalette::ColorRole background, QPalette::ColorRole text,
                        const QColor& color);

} // namespace skrivel

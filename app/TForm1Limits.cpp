// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"
#include "widgets/TImageControl.h"
#include "widgets/TPageControl.h"

#include <QPushButton>

#include <cmath>

namespace skrivel {

namespace {
// What is left of the canvas, at the least, beside and above the panel.
constexpr int kGap = 8;
constexpr int kLeastCanvas = 32;
} // namespace

// The panel keeps its place while the canvas follows the window's proportions, so below some
// size the canvas would slide under the panel and the lowest buttons would be cut off.
void TForm1::KeepPanelWhole() {
    QRect panel = PageControl1->geometry();
    for (const QPushButton* button : {ResetBtn, UndoBtn, SaveBtn, PrintBtn, RefreshBtn})
        panel |= button->geometry();
    // The canvas starts at kDesignImage.x() / kDesignWidth of the width, and is
    // kDesignImage.height() / kDesignHeight of the height tall.
    const int width =
        int(std::ceil(double(panel.right() + 1 + kGap) * kDesignWidth / kDesignImage.x()));
    const int height =
        std::max(panel.bottom() + 1 + kGap,
                 int(std::ceil(double(kLeastCanvas) * kDesignHeight / kDesignImage.height())));
    setMinimumSize(width, height);
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRegion>

#include <memory>

class QWidget;

namespace skrivel {

// Puts a control's changed canvas rows straight into its window's buffer and on the screen,
// without a repaint. On X a repaint waits for the server to finish reading what it was sent
// before, a round trip every move; elsewhere the usual repaint is the only way.
class TDirectShow {
public:
    // Decides, once as the application starts, whether the platform takes the direct show: on X,
    // unless SKRIVEL_REPAINT_ALWAYS is set. Until then, and where it is not taken, there is none.
    static void Choose();
    // The direct show for a control, or null where the platform does not take it.
    static std::unique_ptr<TDirectShow> For(QWidget* control);

    explicit TDirectShow(QWidget* control) : control_(control) {}
    // Shows the changed area of the control's image; false where a repaint must do it.
    bool Show(const QImage& image, const QRegion& dirty);

private:
    bool ShowInBuffer(const QImage& image, const QRegion& dirty);

    QWidget* control_;
    unsigned changes_ = 0; // shown since the control was made
};

} // namespace skrivel

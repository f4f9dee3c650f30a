// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "caption/TCaptionMetrics.h"

#include <QMargins>

class QFont;

namespace skrivel {

// The metrics of the running desktop. No X11 call reports a caption font or button width, so
// the font is Qt's title font and the widths are read off the frame the window manager has put
// around the window; a window without such a frame (no window manager, not shown yet, offscreen)
// has no metrics. A window that follows its frame itself hands in the frame it has settled on.
class TSystemCaptionMetrics : public ICaptionMetricsSource {
public:
    TSystemCaptionMetrics() = default;
    explicit TSystemCaptionMetrics(const QMargins& Frame) : frame_(Frame) {}

    std::optional<TCaptionMetrics> CaptionMetrics(const QWidget& form) const override;

private:
    std::optional<QMargins> frame_;
};

// The font half of the query. False when the font carries no size.
bool SetCaptionFont(TCaptionMetrics& Metrics, const QFont& Font, double DotsPerInch);

// The frame half: the sizing border is the frame's left side, and the buttons are taken as
// square, as tall as the title strip above the client area. False when there is no title strip.
bool SetFrameWidths(TCaptionMetrics& Metrics, const QMargins& Frame);

} // namespace skrivel

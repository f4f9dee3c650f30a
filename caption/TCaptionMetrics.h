// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace skrivel {

// What the caption builder needs to know about a title bar. The font is described the way a
// window system describes its caption font: a negative height is a character height in pixels,
// a positive one a cell height, and weights run from 100 to 900.
struct TCaptionMetrics {
    QString FaceName;
    int Height = 0;
    int Weight = 400;
    bool Italic = false;
    int CaptionButtonWidth = 0;
    int BorderWidth = 0;
};

// Where the metrics come from: the window system for the program, fixed values for the tests.
class ICaptionMetricsSource {
public:
    virtual ~ICaptionMetricsSource() = default;

    // Empty when the metrics cannot be had for this window.
    virtual std::optional<TCaptionMetrics> CaptionMetrics(const QWidget& form) const = 0;
};

} // namespace skrivel

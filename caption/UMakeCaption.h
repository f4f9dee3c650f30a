// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;
namespace skrivel {

class ICaptionMetricsSource;

// Sets the caption of the window `form` to `title` on the left and `attribution` pushed to the
// right end of the title bar by blanks, measured in the title-bar font. The caption stays as it
// was when the metrics cannot be had.
void MakeCaption(const QString& title, const QString& attribution, QWidget* form);
void MakeCaption(const QString& title, const QString& attribution, QWidget* form,
                 const ICaptionMetricsSource& source);

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawingDocument.h"

#include <string>

namespace skrivel {

// The first way in which two drawings differ, in words; empty when they are the same, points
// bit for bit (so that -0.0 is not taken for 0) and the picture pixel for pixel.
std::string DocumentDifference(const TDrawingDocument& got, const TDrawingDocument& want);

} // namespace skrivel

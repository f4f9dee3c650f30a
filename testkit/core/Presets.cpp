// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testkit/core/Presets.h"

#include "drawing/TGeometry.h"

namespace skrivel {

// Builds named drawing settings by taking a default TDrawSettings and changing only the fields
// that matter, so whatever is not set here follows the defaults. MoveCases pairs four of them with
// names for looping over; the rosette and kaleidoscope together are not among them.
TDrawSettings PlainSettings() {
    return {};
}

TDrawSettings RosetteSettings() {
    TDrawSettings s;
    s.Rotation.Active = true;
    return s;
}

TDrawSettings KaleidoscopeSettings() {
    TDrawSettings s;
    s.Kaleidoscope.Active = true;
    return s;
}

TDrawSettings RosetteKaleidoscopeSettings() {
    TDrawSettings s;
    s.Rotation.Active = true;
    s.Kaleidoscope.Active = true;
    return s;
}

TDrawSettings HeavySettings() {
    TDrawSettings s;
    s.Pen.Width = 10;
    s.Rotation.Active = true;
    s.Rotation.Times = 100;
    s.Kaleidoscope.Active = true;
    s.Kaleidoscope.MirrorAngle = 1;
    return s;
}

std::vector<TSettingsCase> MoveCases() {
    return {{"plain", PlainSettings()},
            {"rosette", RosetteSettings()},
            {"kaleidoscope", KaleidoscopeSettings()},
            {"heavy", HeavySettings()}};
}

// Packs the settings into a TSegmentContext and calls the overload that takes one, so this is no
// recursion.
int LinesPerSegment(const TDrawSettings& s) {
    const TSegmentContext context{
        {}, s.Rotation, MirrorFanOf(s.Kaleidoscope), s.Kaleidoscope.Active};
    return int(LinesPerSegment(context));
}

} // namespace skrivel

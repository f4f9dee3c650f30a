// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testkit/core/Presets.h"

#include "drawing/TGeometry.h"

namespace skrivel {

// Each preset starts from a default TDrawSettings and changes only what it names, so a change to
// those defaults reaches them too. MoveCases pairs some of them with names, LinesPerSegment works
// out what a preset costs, and HostileDrawing fills a whole document directly.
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

int LinesPerSegment(const TDrawSettings& s) {
    // The fan is derived from the kaleidoscope settings here, and passing a context selects the
    // overload that does the counting.
    const TSegmentContext context{
        {}, s.Rotation, MirrorFanOf(s.Kaleidoscope), s.Kaleidoscope.Active};
    return int(LinesPerSegment(context));
}

TDrawingDocument HostileDrawing() {
    TDrawingDocument doc;
    doc.Width = doc.Height = 1;
    doc.Settings.Pen.Width = 10;
    doc.Settings.Rotation = {3, 100, true};
    doc.Settings.Kaleidoscope = {0, 1, true};
    // One degree in radians between mirrors, so 360 of them go round the full circle.
    doc.Fan = {0.0, 3.14159265358979 / 180, 360};
    for (int s = 0; s < 5; ++s) {
        TStrokeRecord& stroke = doc.Strokes.emplace_back();
        stroke.Color = TColor(0x102030 * (s + 1));
        stroke.PenWidth = 10;
        // The remainders keep both coordinates at -1, 0 or 1, and neighbouring points always
        // differ: stroke 0 runs (-1, -1), (0, 1), (1, 0) and repeats.
        for (int i = 0; i < 100000; ++i)
            stroke.Points.push_back({double((i * 7 + s) % 3 - 1), double((i * 5) % 3 - 1)});
    }
    return doc;
}

} // namespace skrivel

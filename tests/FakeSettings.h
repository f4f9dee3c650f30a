/*
 * Gives code that reads IDrawSettings a set of values that a test can change by plain assignment.
 * Each override returns the field of the same name, so a change shows at the next call, with no
 * range check or notification in between.
 */
#pragma once

#include "drawing/IDrawSettings.h"

// Settings held in plain fields, defaulting to the window's design values.
struct FakeSettings : IDrawSettings {
    TColor penColor = clBlue;
    TColor fillColor = clRed;
    int penWidth = 3;
    int rotateDegrees = 36;
    int rotateTimes = 9;
    // The three switches start off: a test of rotation, the kaleidoscope or the mirrors has to set
    // the flag as well as the numbers.
    bool rotateActive = false;
    int mirrorStart = 15;
    int mirrorAngle = 30;
    bool kaleidoscopeActive = false;
    bool showMirrors = false;

    TColor PenColor() const override { return penColor; }
    TColor FillColor() const override { return fillColor; }
    int PenWidth() const override { return penWidth; }
    int RotateDegrees() const override { return rotateDegrees; }
    int RotateTimes() const override { return rotateTimes; }
    bool RotateActive() const override { return rotateActive; }
    int MirrorStart() const override { return mirrorStart; }
    int MirrorAngle() const override { return mirrorAngle; }
    bool KaleidoscopeActive() const override { return kaleidoscopeActive; }
    bool ShowMirrors() const override { return showMirrors; }
};

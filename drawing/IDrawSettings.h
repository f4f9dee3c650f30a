#pragma once

#include "platform/TColor.h"

// The settings the drawing code reads. They are asked for at the moment they are used, never
// copied, so a change in the window applies from the next use.
class IDrawSettings {
public:
    virtual ~IDrawSettings() = default;

    virtual TColor PenColor() const = 0;
    virtual TColor FillColor() const = 0;
    virtual int PenWidth() const = 0;

    virtual int RotateDegrees() const = 0;
    virtual int RotateTimes() const = 0;
    virtual bool RotateActive() const = 0;

    virtual int MirrorStart() const = 0;
    virtual int MirrorAngle() const = 0;
    virtual bool KaleidoscopeActive() const = 0;
    virtual bool ShowMirrors() const = 0;
};

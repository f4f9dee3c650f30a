#pragma once

#include "platform/TColor.h"

class QWidget;

// The colour picker: Execute shows it preset to Color and returns true when the user confirms,
// leaving the chosen colour in Color.
class TColorDialog {
public:
    TColor Color = clBlack;
    bool Execute(QWidget* parent);
};

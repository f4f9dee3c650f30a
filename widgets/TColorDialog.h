#pragma once

#include "raster/TColor.h"

class QWidget;

namespace skrivel {

// The colour picker: Execute shows it preset to Color and returns true when the user confirms,
// leaving the chosen colour in Color.
class TColorDialog {
public:
    TColor Color = clBlack;
    bool Execute(QWidget* parent);
};

} // namespace skrivel

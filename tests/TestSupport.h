#pragma once

#include "FakeSettings.h"
#include "platform/TCanvas.h"

#include <QImage>

#include <functional>

// Pixels of the image that have the colour.
int CountColor(const QImage& image, TColor color);
// Pixels that are not white.
int CountInk(const QImage& image);
// The bounding box of the pixels of a colour (empty when none).
QRect BoundsOf(const QImage& image, TColor color);
TColor PixelAt(const QImage& image, int x, int y);

// Runs `action` on the next modal dialog that opens, from inside its event loop.
void OnNextModal(std::function<void(QWidget*)> action);

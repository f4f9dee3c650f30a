// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testkit/core/Documents.h"

#include <cstring>

namespace skrivel {

// Checks run from the whole drawing's own values to its strokes, then its fills, then its picture,
// and the first mismatch returns at once, so only one difference is ever named. The order matters:
// the stroke and fill counts are compared before the loops, which index both drawings with the
// same i. Strokes and fills are named by their index from 0.
std::string DocumentDifference(const TDrawingDocument& got, const TDrawingDocument& want) {
    if (got.Width != want.Width || got.Height != want.Height) return "the canvas size";
    if (got.CentreX != want.CentreX || got.CentreY != want.CentreY) return "the centre";
    if (!(got.Settings == want.Settings)) return "the settings";
    if (!(got.Fan == want.Fan)) return "the mirror fan";
    if (!(got.SymmetryCentre == want.SymmetryCentre)) return "the symmetry centre";
    if (got.Strokes.size() != want.Strokes.size())
        return "the stroke count, " + std::to_string(got.Strokes.size()) + " against " +
               std::to_string(want.Strokes.size());
    for (std::size_t i = 0; i < got.Strokes.size(); ++i) {
        const TStrokeRecord &a = got.Strokes[i], &b = want.Strokes[i];
        const std::string stroke = "stroke " + std::to_string(i);
        if (a.Color != b.Color) return "the colour of " + stroke;
        if (a.PenWidth != b.PenWidth) return "the pen width of " + stroke;
        // Each drawing is asked about its own stroke, so the symmetries its SymmetryOf gives are
        // what must agree.
        if (!(got.SymmetryOf(a) == want.SymmetryOf(b))) return "the symmetry of " + stroke;
        // The sizes must match first, since memcmp reads as many bytes from b as a holds. An empty
        // vector may give a null data(), which memcmp must not get even for zero bytes.
        if (a.Points.size() != b.Points.size() ||
            (!a.Points.empty() &&
             std::memcmp(a.Points.data(), b.Points.data(), a.Points.size() * sizeof(TOffset)) != 0))
            return "the points of " + stroke;
        if (!(a.Times == b.Times)) return "the times of " + stroke;
    }
    if (got.Fills.size() != want.Fills.size())
        return "the fill count, " + std::to_string(got.Fills.size()) + " against " +
               std::to_string(want.Fills.size());
    for (std::size_t i = 0; i < got.Fills.size(); ++i) {
        const TFillRecord &a = got.Fills[i], &b = want.Fills[i];
        // The click is compared as bytes, so 0.0 and -0.0 differ here too.
        if (std::memcmp(&a.Click, &b.Click, sizeof(TOffset)) != 0 || a.Color != b.Color ||
            a.StrokesBefore != b.StrokesBefore || a.Mirrored != b.Mirrored ||
            !(a.Symmetry == b.Symmetry) || a.Ms != b.Ms)
            return "fill " + std::to_string(i);
    }
    if (got.Picture.isNull() != want.Picture.isNull()) return "whether there is a picture";
    if (got.Picture != want.Picture) return "the picture";
    return {};
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"

#include "output/PrintCanvas.h"
#include "widgets/TPrinter.h"
#include "widgets/TScreenCursor.h"

namespace skrivel {

void TForm1::SaveBtnClick() {
    SaveDrawing();
}

bool TForm1::SaveDrawing() {
    if (!SaveDialog1.Execute(this)) return false;
    SaveAs(SaveDialog1.FileName, ChooseSaveFormat(SaveDialog1.FileName, SaveDialog1.FilterIndex));
    // Reached only when SaveAs did not throw, so the revision is already marked as saved;
    // MayDiscardDrawing relies on that, and on false after a cancelled dialog, before letting the
    // drawing go.
    return true;
}

void TForm1::PrintBtnClick() {
    if (!PrintDialog1.Execute(this)) return;
    // Rebuilding the drawing at the printer's resolution takes a moment on a large page.
    const THourGlass wait;
    PrintDrawing(Printer(), engine_);
}

} // namespace skrivel

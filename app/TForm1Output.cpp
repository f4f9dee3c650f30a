#include "app/TForm1.h"

#include "output/BitmapSave.h"
#include "output/PrintCanvas.h"
#include "widgets/TPrinter.h"

namespace skrivel {

void TForm1::SaveBtnClick() {
    SaveDrawing();
}

bool TForm1::SaveDrawing() {
    // TODO(drawing file): choose the drawing type here once the dialog offers it.
    if (!SaveDialog1.Execute(this)) return false;
    // The canvas bitmap is kept at the control's client size, so it is saved whole.
    SaveBitmapToFile(SaveDialog1.FileName, canvas_->Image());
    DrawingSaved();
    return true;
}

void TForm1::PrintBtnClick() {
    if (!PrintDialog1.Execute(this)) return;
    PrintBitmap(Printer(), canvas_->Image());
}

} // namespace skrivel

#include "app/TForm1.h"

#include "output/BitmapSave.h"
#include "output/PrintCanvas.h"
#include "widgets/TPrinter.h"

namespace skrivel {

void TForm1::SaveBtnClick() {
    if (!SaveDialog1.Execute(this)) return;
    // The canvas bitmap is kept at the control's client size, so it is saved whole.
    SaveBitmapToFile(SaveDialog1.FileName, canvas_->Image());
}

void TForm1::PrintBtnClick() {
    if (!PrintDialog1.Execute(this)) return;
    PrintBitmap(Printer(), canvas_->Image());
}

} // namespace skrivel

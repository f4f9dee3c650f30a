#include "app/TForm1.h"

#include "output/PrintCanvas.h"
#include "widgets/TPrinter.h"

namespace skrivel {

void TForm1::SaveBtnClick() {
    if (!SaveDialog1.Execute(this)) return;
    SaveAs(SaveDialog1.FileName, ChooseSaveFormat(SaveDialog1.FileName, SaveDialog1.FilterIndex));
}

void TForm1::PrintBtnClick() {
    if (!PrintDialog1.Execute(this)) return;
    PrintBitmap(Printer(), canvas_->Image());
}

} // namespace skrivel

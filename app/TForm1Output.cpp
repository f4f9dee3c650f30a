#include "app/TForm1.h"

void TForm1::SaveBtnClick() {}

void TForm1::PrintBtnClick() {}

#include "caption/UMakeCaption.h"

#include <QWidget>

void MakeCaption(const QString& Title, const QString& Attribution, QWidget* Form) {
    Form->setWindowTitle(Title + QLatin1Char(' ') + Attribution);
}

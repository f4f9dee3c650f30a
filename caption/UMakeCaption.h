#pragma once

#include <QString>

class QWidget;

// Sets the window's caption to Title on the left and Attribution pushed to the right end of
// the title bar by blanks, measured in the title-bar font.
void MakeCaption(const QString& Title, const QString& Attribution, QWidget* Form);

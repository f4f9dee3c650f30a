#pragma once

#include <QString>

class QWidget;
namespace skrivel {

class ICaptionMetricsSource;

// Sets the window's caption to Title on the left and Attribution pushed to the right end of
// the title bar by blanks, measured in the title-bar font. The caption stays as it was when
// the metrics cannot be had.
void MakeCaption(const QString& Title, const QString& Attribution, QWidget* Form);
void MakeCaption(const QString& Title, const QString& Attribution, QWidget* Form,
                 const ICaptionMetricsSource& Metrics);

} // namespace skrivel

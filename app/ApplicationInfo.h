#pragma once

#include <QString>

namespace skrivel {

// The program's name as users see it: the window title and the title of error reports.
inline const QString kApplicationTitle = QStringLiteral("Skrivel 2");
// The attribution pushed to the right end of the title bar.
inline const QString kAttribution = QStringLiteral("Draw, spin and mirror: a toy for idle hands");

} // namespace skrivel

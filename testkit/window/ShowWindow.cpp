// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's window for a person to look at under conditions a desktop sets: with --dark
// under a dark palette, with --style NAME in that style. The language follows the locale, as
// in the program.
#include "app/ApplicationInfo.h"
#include "app/TForm1.h"
#include "app/Translations.h"
#include "base/Memory.h"
#include "testkit/window/Palettes.h"
#include "widgets/TApplication.h"

#include <QStringList>
#include <QStyleFactory>

int main(int argc, char** argv) {
    using namespace skrivel;
    SetAllocatorBounds();
    TApplication application(argc, argv);
    TApplication::Title = kApplicationTitle;
    InstallTranslations(QLocale(), QStringLiteral(SKRIVEL_TRANSLATIONS_DIR));
    const QStringList args = TApplication::arguments();
    const qsizetype style = args.indexOf(QStringLiteral("--style"));
    if (style >= 0 && style + 1 < args.size())
        TApplication::setStyle(QStyleFactory::create(args[style + 1]));
    if (args.contains(QStringLiteral("--dark"))) TApplication::setPalette(DarkPalette());
    TForm1 form;
    form.show();
    form.activateWindow();
    return application.exec();
}

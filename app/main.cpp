#include "app/ApplicationInfo.h"
#include "app/TForm1.h"
#include "app/Translations.h"
#include "widgets/TApplication.h"

int main(int argc, char** argv) {
    using namespace skrivel;
    TApplication application(argc, argv);
    TApplication::setApplicationName(QStringLiteral("skrivel2"));
    // Ties the windows to the menu entry of the same id, and gives the dialogs the icon too.
    TApplication::setDesktopFileName(kApplicationId);
    TApplication::setWindowIcon(ApplicationIcon());
    TApplication::Title = kApplicationTitle;
    InstallTranslations();
    TForm1 form;
    form.show();
    // Without a window manager nobody else gives the new window the focus.
    form.activateWindow();
    return application.exec();
}

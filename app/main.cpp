#include "app/ApplicationInfo.h"
#include "app/TForm1.h"
#include "widgets/TApplication.h"

int main(int argc, char** argv) {
    using namespace skrivel;
    TApplication application(argc, argv);
    TApplication::setApplicationName(QStringLiteral("skrivel2"));
    TApplication::Title = kApplicationTitle;
    TForm1 form;
    form.show();
    // Without a window manager nobody else gives the new window the focus.
    form.activateWindow();
    return application.exec();
}

#include "app/TForm1.h"
#include "platform/TApplication.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TApplication::setApplicationName(QStringLiteral("skrivel2"));
    TApplication::Title = QStringLiteral("Skrivel 2");
    TForm1 form;
    form.show();
    // Without a window manager nobody else gives the new window the focus.
    form.activateWindow();
    return application.exec();
}

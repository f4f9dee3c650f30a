#include "widgets/TApplication.h"

#include "base/Exceptions.h"

#include <QMessageBox>
#include <QWidget>

namespace skrivel {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException();
        return false;
    }
}

void TApplication::HandleException() {
    QString message;
    try {
        throw;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QCoreApplication::translate("skrivel::Errors", "Unknown error");
    }
    ShowException(message);
}

void TApplication::ShowException(const QString& message) {
    // A grab left by the failed handler would swallow the clicks on the box.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    QMessageBox box(QMessageBox::Critical, Title, message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

} // namespace skrivel

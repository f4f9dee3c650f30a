// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TApplication.h"

#include "base/Exceptions.h"
#include "base/Memory.h"
#include "widgets/TAccessible.h"
#include "widgets/TDirectShow.h"

#include <QMessageBox>
#include <QWidget>

#include <new>

namespace skrivel {

namespace {

// Enough for a message box with its text, layout and backing store.
constexpr std::size_t kReserveBytes = 32u << 20;

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    KeepReserve();
    // Once for the whole run, now that the platform is known.
    InstallAccessibleControls();
    TDirectShow::Choose();
}

void TApplication::KeepReserve() {
    KeepAddressReserve(kReserveBytes);
}

void TApplication::ReleaseReserve() {
    ReleaseAddressReserve();
}

bool TApplication::HasReserve() {
    return HoldsAddressReserve();
}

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
    } catch (const std::bad_alloc& e) {
        // Before anything that needs memory, the text included.
        ReleaseReserve();
        const char* text = dynamic_cast<const ENotEnoughMemory*>(&e)
                               ? e.what()
                               : QT_TRANSLATE_NOOP("skrivel::Errors", "Not enough memory");
        message = QCoreApplication::translate("skrivel::Errors", text);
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
    {
        QMessageBox box(QMessageBox::Critical, Title, message, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    }
    KeepReserve();
}

} // namespace skrivel

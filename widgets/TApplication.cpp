// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TApplication.h"

#include "base/Exceptions.h"

#include <QMessageBox>
#include <QWidget>

#include <sys/mman.h>

#include <new>

namespace skrivel {

namespace {

// Enough for a message box with its text, layout and backing store.
constexpr std::size_t kReserveBytes = 32u << 20;
void* reserve = nullptr;

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    KeepReserve();
}

void TApplication::KeepReserve() {
    if (reserve) return;
    // Never touched: it costs address space, which is what a limit counts, and no memory.
    void* p = mmap(nullptr, kReserveBytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    reserve = p == MAP_FAILED ? nullptr : p;
}

void TApplication::ReleaseReserve() {
    if (!reserve) return;
    munmap(reserve, kReserveBytes);
    reserve = nullptr;
}

bool TApplication::HasReserve() {
    return reserve != nullptr;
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

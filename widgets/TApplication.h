// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

#include <exception>

namespace skrivel {

// The application object. What a handler throws ends that handler and is shown in a critical
// message box titled with the application title; the program goes on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    // Shown as the title of error reports.
    static inline QString Title;

    bool notify(QObject* receiver, QEvent* event) override;

    // Reports the exception in flight; call from a catch block.
    static void HandleException();
    // The message box of the report.
    static void ShowException(const QString& message);

    // Address space held back so that a report of memory running out can still be shown: it is
    // given up just before the report and taken again after it.
    static void KeepReserve();
    static void ReleaseReserve();
    static bool HasReserve();
};

// Runs a handler, reporting what it throws.
template <typename F> void Guarded(F&& handler) {
    try {
        handler();
    } catch (...) {
        TApplication::HandleException();
    }
}

} // namespace skrivel

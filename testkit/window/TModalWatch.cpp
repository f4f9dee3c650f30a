// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testkit/window/TModalWatch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

namespace skrivel {

// Answers modal dialogs from a timer that polls every 10 ms, which keeps working while a dialog
// runs its own event loop. Actions queued with Next are used first, in order; without one, message
// boxes are recorded and closed.
TModalWatch::TModalWatch(bool rejectOthers) : rejectOthers_(rejectOthers) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(10);
}

void TModalWatch::Next(std::function<void(QWidget*)> action) {
    actions_.push_back(std::move(action));
}

void TModalWatch::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (!actions_.empty()) {
        const auto action = std::move(actions_.front());
        // Removed before it runs, so an action serves one poll only. A dialog it leaves open meets
        // the next action.
        actions_.pop_front();
        action(modal);
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        Texts << box->text();
        Icons << box->icon();
        if (QAbstractButton* yes = box->button(QMessageBox::Yes))
            yes->click();
        else
            box->accept();
    } else if (rejectOthers_) {
        OtherDialogs << QString::fromLatin1(modal->metaObject()->className());
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }
}

} // namespace skrivel

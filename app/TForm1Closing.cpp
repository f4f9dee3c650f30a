// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSessionManager>
#include <QShortcut>

namespace skrivel {

void TForm1::WireClosing() {
    // Ctrl+Q closes the window as its close button does, question and all. Spelt out: not
    // every platform theme binds the standard Quit key.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, [this] {
        if (!QApplication::activeModalWidget()) close();
    });
    // The desktop ending the session asks each program first; a cancel here keeps it going.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            if (!SessionEnding(manager.allowsInteraction())) manager.cancel();
        });
}

bool TForm1::Modified() const {
    return document_->Modified();
}

bool TForm1::MayDiscardDrawing() {
    return document_->MayDiscard(TDocumentController::TLeaving::Closing);
}

bool TForm1::SessionEnding(bool mayAsk) {
    // Without leave to ask, nothing can be saved now; the session goes on ending, and the
    // drawing is offered for recovery at the next start.
    if (!mayAsk) return true;
    if (!MayDiscardDrawing()) return false;
    // Answered: the session may end the program without closing the window.
    EndRecovery();
    return true;
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (MayDiscardDrawing()) {
        EndRecovery();
        event->accept();
    } else
        event->ignore();
}

} // namespace skrivel

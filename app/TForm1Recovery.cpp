// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"

#include "output/TStrokeFile.h"
#include "widgets/TApplication.h"
#include "widgets/TQuestion.h"
#include "widgets/TScreenCursor.h"

#include <QMessageBox>

namespace skrivel {

// Connects the window to the recovery keeper, which reads the drawing's revision, modified state
// and snapshot through callbacks and uses others to ask, restore and report. The callbacks capture
// this window, which also owns the keeper. Until recovery is enabled there is no keeper: offering
// only marks the question as settled, and ending does nothing.
void TForm1::EnableRecovery(const QString& folder) {
    TRecoveryKeeper::THost host;
    host.Revision = [this] { return engine_.Revision(); };
    host.Modified = [this] { return Modified(); };
    host.Snapshot = [this] { return engine_.Snapshot(); };
    host.AskRestore = [this](const QString& question) {
        const auto answer =
            AskQuestion(this, question, {{QMessageBox::Yes, tr("Restore")}, {QMessageBox::Discard}},
                        QMessageBox::Yes, QMessageBox::NoButton);
        // Escape does nothing here: the question has no answer that keeps the file for later.
        return answer == QMessageBox::Yes       ? TRecoveryKeeper::TOfferAnswer::Restore
               : answer == QMessageBox::Discard ? TRecoveryKeeper::TOfferAnswer::Discard
                                                : TRecoveryKeeper::TOfferAnswer::Undecided;
    };
    host.Restore = [this](const TDrawingDocument& document) {
        THourGlass hourGlass;
        // A refused restore returns before the centre boxes and the canvas description are
        // refreshed, so they change only along with the drawing.
        if (!document_->OpenRestored(document)) return false;
        ShowCentre();
        DescribeCanvas();
        return true;
    };
    host.ShowNotice = [this](const QString& notice) {
        RecoveryNotice = notice;
        // Not modal: the drawing goes on meanwhile.
        auto* box = new QMessageBox(QMessageBox::Warning, TApplication::Title, notice,
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    };
    host.ShowError = [](const QString& message) { TApplication::ShowException(message); };
    // Read at each call, so a later change to RecoveryRetryMs takes effect without enabling
    // recovery again.
    host.RetryMs = [this] { return RecoveryRetryMs; };
    recovery_ = std::make_unique<TRecoveryKeeper>(folder, std::move(host));
    recovery_->Start();
}

// Null until EnableRecovery has run; the window's keeper still owns the result, so callers must
// not delete it.
TRecovery* TForm1::Recovery() {
    return recovery_ ? &recovery_->Files() : nullptr;
}

void TForm1::KeepClearedDrawingsIn(const QString& folder) {
    engine_.SetStrokeStore(std::make_shared<TStrokeFileStore>(folder));
}

void TForm1::OfferRecovery() {
    // The destructor sets the flag on every way out, even when Offer throws or there is no keeper;
    // OpenWhenStartedUp polls it and would otherwise wait forever.
    struct TSettled {
        bool& offered;
        ~TSettled() { offered = true; }
    } settled{recoveryOffered_};
    if (recovery_) recovery_->Offer();
}

void TForm1::EndRecovery() {
    if (recovery_) recovery_->End();
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"

#include "output/DrawingFile.h"
#include "output/TRecovery.h"
#include "output/TStrokeFile.h"
#include "widgets/TApplication.h"
#include "widgets/TControls.h"
#include "widgets/TQuestion.h"
#include "widgets/TScreenCursor.h"

#include <QCheckBox>
#include <QDateTime>
#include <QMessageBox>
#include <QTimer>

namespace skrivel {

namespace {

// How often the window looks for a change, and how long after one the drawing is written.
constexpr int kChangeCheckMs = 200;
constexpr int kWriteDelayMs = 1000;

} // namespace

void TForm1::EnableRecovery(const QString& folder) {
    recovery_ = std::make_unique<TRecovery>(folder);
    connect(recovery_.get(), &TRecovery::Written, this,
            [this](const QString& failure) { Guarded([&] { RecoveryWritten(failure); }); });
    recoveryDelay_ = new QTimer(this);
    recoveryDelay_->setSingleShot(true);
    recoveryDelay_->setInterval(kWriteDelayMs);
    connect(recoveryDelay_, &QTimer::timeout, this, [this] { Guarded([&] { WriteRecovery(); }); });
    auto* check = new QTimer(this);
    check->setInterval(kChangeCheckMs);
    connect(check, &QTimer::timeout, this, [this] { Guarded([&] { CheckRecovery(); }); });
    check->start();
}

void TForm1::KeepClearedDrawingsIn(const QString& folder) {
    engine_.SetStrokeStore(std::make_shared<TStrokeFileStore>(folder));
}

void TForm1::CheckRecovery() {
    if (!recovery_) return;
    if (!Modified()) {
        // Saved, or back to a fresh window: nothing left to recover.
        if (recoveryWritten_) {
            recovery_->Remove();
            recoveryWritten_ = false;
        }
        recoveryRevision_ = engine_.Revision();
        return;
    }
    if (engine_.Revision() == recoveryRevision_ || recoveryDelay_->isActive()) return;
    if (QDateTime::currentMSecsSinceEpoch() < recoveryRetryAt_) return;
    recoveryDelay_->start();
}

void TForm1::WriteRecovery() {
    if (!recovery_ || !Modified()) return;
    recoveryRevision_ = engine_.Revision();
    // A stroke under way follows when it is finished: its end is a change of its own.
    recovery_->Write(engine_.Snapshot());
}

void TForm1::RecoveryWritten(const QString& failure) {
    if (failure.isEmpty()) {
        recoveryWritten_ = true;
        recoveryOffShown_ = false;
        recoveryRetryAt_ = 0;
        // The restored drawing is safe in this process's own file now.
        recovery_->ForgetLeftOver();
        return;
    }
    // Tried again later, after the next change; said once until a write succeeds.
    recoveryRevision_ = ~std::uint64_t(0);
    recoveryRetryAt_ = QDateTime::currentMSecsSinceEpoch() + RecoveryRetryMs;
    if (recoveryOffShown_) return;
    recoveryOffShown_ = true;
    RecoveryNotice = tr("Recovery after a crash is off for now: %1").arg(failure);
    // Not modal: the drawing goes on meanwhile.
    auto* box = new QMessageBox(QMessageBox::Warning, TApplication::Title, RecoveryNotice,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void TForm1::OfferRecovery() {
    struct TSettled {
        bool& offered;
        ~TSettled() { offered = true; }
    } settled{recoveryOffered_};
    if (!recovery_) return;
    const QString file = recovery_->ClaimLeftOver();
    if (file.isEmpty()) return;
    const auto answer =
        AskQuestion(this, tr("Restore the drawing that was not saved when the program last ended?"),
                    {{QMessageBox::Yes, tr("Restore")}, {QMessageBox::Discard}}, QMessageBox::Yes,
                    QMessageBox::NoButton);
    if (answer == QMessageBox::Discard) {
        recovery_->ForgetLeftOver();
        return;
    }
    // Escape does nothing here: the question has no answer that keeps the file for later.
    if (answer != QMessageBox::Yes) return;
    TDrawingDocument document;
    try {
        document = LoadDrawingFromFile(file);
    } catch (const EDrawingFileError& e) {
        // Damaged or from another version: said, and the program starts empty.
        recovery_->ForgetLeftOver();
        TApplication::ShowException(e.Message());
        return;
    }
    OpenRecovered(document);
}

void TForm1::OpenRecovered(const TDrawingDocument& document) {
    ShowSettings(document.Settings);
    THourGlass hourGlass;
    engine_.OpenDocument(document);
    DescribeCanvas();
    // Unsaved still: it is written to this process's file, and the old one goes after that.
}

void TForm1::EndRecovery() {
    if (!recovery_) return;
    recovery_->Remove();
    recoveryWritten_ = false;
}

} // namespace skrivel

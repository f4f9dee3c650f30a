// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TRecoveryKeeper.h"

#include "output/DrawingFile.h"
#include "widgets/TApplication.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTimer>

namespace skrivel {

TRecoveryKeeper::TRecoveryKeeper(const QString& folder, THost host, QObject* parent,
                                 TRecovery::TWriter writer)
    : QObject(parent), host_(std::move(host)),
      recovery_(std::make_unique<TRecovery>(folder, nullptr, std::move(writer))),
      check_(new QTimer(this)), delay_(new QTimer(this)) {
    connect(recovery_.get(), &TRecovery::Written, this,
            [this](const QString& failure) { Guarded([&] { Written(failure); }); });
    delay_->setSingleShot(true);
    delay_->setInterval(kWriteDelayMs);
    connect(delay_, &QTimer::timeout, this, [this] { Guarded([this] { WriteDue(); }); });
    check_->setInterval(kChangeCheckMs);
    connect(check_, &QTimer::timeout, this, [this] { Guarded([this] { Check(); }); });
}

TRecoveryKeeper::~TRecoveryKeeper() = default;

qint64 TRecoveryKeeper::Now() const {
    return host_.Now ? host_.Now() : QDateTime::currentMSecsSinceEpoch();
}

void TRecoveryKeeper::Start() {
    check_->start();
}

void TRecoveryKeeper::Check() {
    if (!host_.Modified()) {
        // Saved, or back to a fresh window: nothing left to recover.
        if (written_) {
            recovery_->Remove();
            written_ = false;
        }
        revision_ = host_.Revision();
        return;
    }
    if (host_.Revision() == revision_ || delay_->isActive()) return;
    if (Now() < retryAt_) return;
    delay_->start();
}

bool TRecoveryKeeper::WriteScheduled() const {
    return delay_->isActive();
}

void TRecoveryKeeper::WriteDue() {
    delay_->stop();
    if (!host_.Modified()) return;
    revision_ = host_.Revision();
    // A stroke under way follows when it is finished: its end is a change of its own.
    recovery_->Write(host_.Snapshot());
}

void TRecoveryKeeper::Written(const QString& failure) {
    if (failure.isEmpty()) {
        written_ = true;
        offShown_ = false;
        retryAt_ = 0;
        // The restored drawing is safe in this process's own file now.
        recovery_->ForgetLeftOver();
        return;
    }
    // Tried again later, after the next change; said once until a write succeeds.
    revision_ = ~std::uint64_t(0);
    retryAt_ = Now() + (host_.RetryMs ? host_.RetryMs() : 15000);
    if (offShown_) return;
    offShown_ = true;
    host_.ShowNotice(
        QCoreApplication::translate("skrivel::TForm1", "Recovery after a crash is off for now: %1")
            .arg(failure));
}

void TRecoveryKeeper::Offer() {
    const QString file = recovery_->ClaimLeftOver();
    if (file.isEmpty()) return;
    const TOfferAnswer answer = host_.AskRestore(QCoreApplication::translate(
        "skrivel::TForm1", "Restore the drawing that was not saved when the program last ended?"));
    if (answer == TOfferAnswer::Discard) {
        recovery_->ForgetLeftOver();
        return;
    }
    // Undecided keeps the file for the next start.
    if (answer != TOfferAnswer::Restore) return;
    TDrawingDocument document;
    try {
        document = LoadDrawingFromFile(file);
    } catch (const EDrawingFileError& e) {
        // Damaged or from another version: kept aside for the user, and the program starts
        // empty.
        const QString aside = recovery_->SetLeftOverAside();
        const QString where =
            aside.isEmpty()
                ? QCoreApplication::translate("skrivel::TForm1", "The file stays at %1.")
                      .arg(QDir::toNativeSeparators(file))
                : QCoreApplication::translate(
                      "skrivel::TForm1", "The file is kept as %1 and will not be offered again.")
                      .arg(QDir::toNativeSeparators(aside));
        host_.ShowError(e.Message() + QLatin1Char('\n') + where);
        return;
    }
    if (!host_.Restore(document)) recovery_->KeepLeftOver();
    // Unsaved still: it is written to this process's file, and the old one goes after that.
}

void TRecoveryKeeper::End() {
    recovery_->Remove();
    written_ = false;
}

} // namespace skrivel

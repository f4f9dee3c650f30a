// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingSnapshot.h"
#include "output/TRecovery.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

namespace skrivel {

// Keeps the unsaved drawing for recovery after a crash: a short while after each change it
// hands a snapshot to the recovery files, it turns recovery off for a while when a write fails
// (saying so once), and at start-up it offers what a process that is gone left behind. It knows
// the drawing and the user only through its host, so it runs without a window; its texts are
// the window's and translated with them.
class TRecoveryKeeper : public QObject {
    Q_OBJECT
public:
    enum class TOfferAnswer { Restore, Discard, Undecided };
    struct THost {
        // The drawing's revision now, and whether it holds unsaved changes.
        std::function<std::uint64_t()> Revision;
        std::function<bool()> Modified;
        std::function<TDrawingSnapshot()> Snapshot;
        // Asks whether to restore a left-over drawing.
        std::function<TOfferAnswer(const QString& question)> AskRestore;
        // Makes the restored document the drawing.
        // Returns false when the user cancelled it: the file then stays for a later start.
        std::function<bool(const TDrawingDocument& document)> Restore;
        // Says that recovery is off for now, without stopping the user.
        std::function<void(const QString& notice)> ShowNotice;
        // Reports a left-over file that could not be read.
        std::function<void(const QString& message)> ShowError;
        // How long after a failed write to wait before trying again.
        std::function<int()> RetryMs;
        // Milliseconds since the epoch; the system clock unless a test gives its own.
        std::function<qint64()> Now;
    };

    // How often the drawing is looked at for a change, and how long after one it is written.
    static constexpr int kChangeCheckMs = 200;
    static constexpr int kWriteDelayMs = 1000;

    TRecoveryKeeper(const QString& folder, THost host, QObject* parent = nullptr,
                    TRecovery::TWriter writer = {});
    ~TRecoveryKeeper() override;

    TRecovery& Files() { return *recovery_; }
    // Starts looking for changes every kChangeCheckMs.
    void Start();

    // One look at the drawing: a change starts the write delay, a drawing with nothing unsaved
    // has its file removed.
    void Check();
    // Whether a write waits for the delay to end.
    bool WriteScheduled() const;
    // The delay's end: the drawing as it is now goes to the writer.
    void WriteDue();

    // At start-up: offers the drawing a process that is gone left behind, if there is one.
    void Offer();
    // A clean end: this process's file goes.
    void End();

private:
    void Written(const QString& failure);
    qint64 Now() const;

    THost host_;
    std::unique_ptr<TRecovery> recovery_;
    QTimer* check_;
    QTimer* delay_;
    // The revision last handed to the writer; whether this process's file exists.
    std::uint64_t revision_ = 0;
    bool written_ = false;
    bool offShown_ = false;
    qint64 retryAt_ = 0;
};

} // namespace skrivel

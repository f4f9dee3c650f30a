// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingSnapshot.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace skrivel {

// The drawing kept for recovery after a crash: a drawing file per running process in the state
// folder, written on a thread of its own through a safe replace, so a kill at any moment leaves
// the last complete file. Each process holds a lock on its own file for as long as it runs; a
// file whose lock nobody holds was left by a process that is gone. The files are the user's
// alone (0600), in a folder only the user may enter.
class TRecovery : public QObject {
    Q_OBJECT
public:
    // $XDG_STATE_HOME/skrivel2, or ~/.local/state/skrivel2.
    static QString DefaultFolder();

    // Writes a drawing file whole or not at all; the drawing file's own safe save unless a test
    // watches the writes.
    using TWriter = std::function<void(const QString& file, const TDrawingDocument& document)>;

    explicit TRecovery(QString folder, QObject* parent = nullptr, TWriter writer = {});
    // Waits for a write under way; the file stays (this is not a clean end).
    ~TRecovery() override;

    const QString& Folder() const { return folder_; }
    QString OwnFile() const { return ownFile_; }

    // A file a process that is gone left behind, newest first, claimed so that no other
    // process offers it meanwhile; empty when there is none. ForgetLeftOver removes it.
    QString ClaimLeftOver();
    void ForgetLeftOver();
    // Lets go of the claimed file without removing it, so that a later start offers it again.
    void KeepLeftOver();
    // The claimed file could not be read: it is kept under a name that says so, beside the
    // recovery files but never offered again. Returns that name, or empty when it could not be
    // moved (it then stays where it was).
    QString SetLeftOverAside();

    // Writes the snapshot in the background. While a write is under way the newest snapshot
    // waits for it; older waiting ones are dropped. Written reports each write.
    void Write(TDrawingSnapshot snapshot);
    bool Idle() const;
    // What the last write reported: empty on success, else why it failed.
    QString LastFailure() const;
    void WaitIdle();
    // A clean end: waits for the writer and removes this process's file.
    void Remove();

signals:
    // After each write, on the window's thread: empty on success, else why it failed.
    void Written(const QString& failure);

private:
    void Run();
    QString WriteOne(TDrawingSnapshot& snapshot);
    bool LockOwn(QString& failure);

    QString folder_;
    TWriter writer_;
    QString ownFile_;
    QString ownLock_;
    int ownLockFd_ = -1;
    QString leftOver_;
    int leftOverLockFd_ = -1;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<TDrawingSnapshot> next_;
    QString lastFailure_;
    bool writing_ = false;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/TRecovery.h"

#include "base/Exceptions.h"
#include "output/DrawingFile.h"
#include "output/StateFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace skrivel {

namespace {

// Saves snapshots on a worker thread and finds files that earlier processes left. Write puts a
// snapshot in next_, Run takes it out and WriteOne saves it to ownFile_; the outcome comes back
// through lastFailure_ and Written. mutex_ guards next_, writing_, stop_ and lastFailure_, but not
// ownLockFd_, which other threads may touch only while the worker is idle or joined. The prefix
// and suffix both build the names and find them again in ClaimLeftOver, so changing them hides
// files already on disk.
const QString kPrefix = QStringLiteral("recovery-");
const QString kSuffix = QStringLiteral(".skrivel");
const QString kLockSuffix = QStringLiteral(".lock");

// The lock file beside a recovery file.
QString LockOf(const QString& file) {
    // "recovery-12-345.skrivel" gives "recovery-12-345.lock", which the search pattern in
    // ClaimLeftOver does not match.
    return file.left(file.size() - kSuffix.size()) + kLockSuffix;
}

// An exclusive lock that goes with the process, however it ends; -1 when another holds it.
int TryLock(const QString& lockFile) {
    const QByteArray name = QFile::encodeName(lockFile);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    (void)::fchmod(fd, 0600);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString TRecovery::DefaultFolder() {
    return StateFolder();
}

TRecovery::TRecovery(QString folder, QObject* parent, TWriter writer)
    : QObject(parent), folder_(std::move(folder)), writer_(std::move(writer)) {
    if (!writer_)
        writer_ = [](const QString& file, const TDrawingDocument& document) {
            // Unsaved drawings are the user's own: no one else may read them.
            SaveDrawingToFile(file, document, 0600);
        };
    // The start time keeps a process apart from an earlier one that had its number.
    ownFile_ = QStringLiteral("%1/%2%3-%4%5")
                   .arg(folder_, kPrefix)
                   .arg(QCoreApplication::applicationPid())
                   .arg(QDateTime::currentMSecsSinceEpoch())
                   .arg(kSuffix);
    ownLock_ = LockOf(ownFile_);
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread to be had (a process limit): each write is done where it is asked for.
    }
}

TRecovery::~TRecovery() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        next_.reset();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (ownLockFd_ >= 0) ::close(ownLockFd_);
    if (leftOverLockFd_ >= 0) ::close(leftOverLockFd_);
}

QString TRecovery::ClaimLeftOver() {
    if (!leftOver_.isEmpty()) return leftOver_;
    QDir dir(folder_);
    const QFileInfoList files = dir.entryInfoList({kPrefix + QLatin1Char('*') + kSuffix},
                                                  QDir::Files | QDir::Hidden, QDir::Time);
    for (const QFileInfo& info : files) {
        const QString file = info.absoluteFilePath();
        if (file == ownFile_) continue;
        // TryLock creates a missing lock file, so a recovery file without one can be claimed too.
        const int fd = TryLock(LockOf(file));
        if (fd < 0) continue; // its process is running
        leftOver_ = file;
        leftOverLockFd_ = fd;
        return leftOver_;
    }
    return {};
}

void TRecovery::ForgetLeftOver() {
    if (leftOver_.isEmpty()) return;
    // Both files go while the lock is still held; released earlier, the recovery file could be
    // claimed by another process before it was gone.
    QFile::remove(leftOver_);
    QFile::remove(LockOf(leftOver_));
    ::close(leftOverLockFd_);
    leftOverLockFd_ = -1;
    leftOver_.clear();
}

void TRecovery::KeepLeftOver() {
    if (leftOver_.isEmpty()) return;
    ::close(leftOverLockFd_);
    leftOverLockFd_ = -1;
    leftOver_.clear();
}

QString TRecovery::SetLeftOverAside() {
    if (leftOver_.isEmpty()) return {};
    // Another name than the recovery files', so no later start offers it.
    const QString aside =
        QStringLiteral("%1/unreadable-%2-%3%4")
            .arg(folder_, QFileInfo(leftOver_).completeBaseName(),
                 QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")),
                 kSuffix);
    if (!QFile::rename(leftOver_, aside)) return {};
    QFile::remove(LockOf(leftOver_));
    ::close(leftOverLockFd_);
    leftOverLockFd_ = -1;
    leftOver_.clear();
    return aside;
}

void TRecovery::Write(TDrawingSnapshot snapshot) {
    if (!thread_.joinable()) {
        const QString failure = WriteOne(snapshot);
        {
            const std::lock_guard lock(mutex_);
            lastFailure_ = failure;
        }
        QMetaObject::invokeMethod(
            this, [this, failure] { emit Written(failure); }, Qt::QueuedConnection);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        next_ = std::move(snapshot);
    }
    wake_.notify_all();
}

bool TRecovery::Idle() const {
    const std::lock_guard lock(mutex_);
    return !writing_ && !next_;
}

QString TRecovery::LastFailure() const {
    const std::lock_guard lock(mutex_);
    return lastFailure_;
}

void TRecovery::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !writing_ && !next_; });
}

void TRecovery::Remove() {
    {
        const std::lock_guard lock(mutex_);
        // Dropped before the wait, or the worker would go on to write it first.
        next_.reset();
    }
    WaitIdle();
    QFile::remove(ownFile_);
    if (ownLockFd_ >= 0) {
        QFile::remove(ownLock_);
        ::close(ownLockFd_);
        // Makes a later Write take the lock afresh through LockOwn.
        ownLockFd_ = -1;
    }
}

bool TRecovery::LockOwn(QString& failure) {
    if (ownLockFd_ >= 0) return true;
    if (!MakePrivateFolder(folder_)) {
        failure =
            QCoreApplication::translate("skrivel::Errors", "Cannot create folder %1").arg(folder_);
        return false;
    }
    ownLockFd_ = TryLock(ownLock_);
    if (ownLockFd_ < 0) {
        failure =
            QCoreApplication::translate("skrivel::Errors", "Cannot create file %1").arg(ownLock_);
        return false;
    }
    return true;
}

QString TRecovery::WriteOne(TDrawingSnapshot& snapshot) {
    TDrawingDocument document;
    // Called off: the drawing changed under it, and the next snapshot follows.
    if (!snapshot.TakeDocument(document)) return {};
    QString failure;
    // Locked before a byte is written: a file nobody holds the lock of counts as left over by a
    // process that is gone, and another start would claim it.
    if (!LockOwn(failure)) return failure;
    try {
        writer_(ownFile_, document);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    return {};
}

void TRecovery::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || next_; });
        if (stop_) break;
        TDrawingSnapshot snapshot = std::move(*next_);
        // Moving the snapshot out leaves the optional engaged; without the reset the loop would
        // take the moved-from value again.
        next_.reset();
        // Set under the same lock that emptied next_, so Idle cannot report true between the two.
        writing_ = true;
        // Saving runs unlocked, so Write can leave a newer snapshot meanwhile without waiting for
        // the disk.
        lock.unlock();
        const QString failure = WriteOne(snapshot);
        // Queued, so the signal is emitted from the event loop of this object's thread. WaitIdle
        // may therefore return before Written has arrived.
        QMetaObject::invokeMethod(
            this, [this, failure] { emit Written(failure); }, Qt::QueuedConnection);
        lock.lock();
        lastFailure_ = failure;
        writing_ = false;
        // A snapshot that came in during the save keeps the waiters waiting for one more round.
        if (!next_) idle_.notify_all();
    }
    writing_ = false;
    idle_.notify_all();
}

} // namespace skrivel

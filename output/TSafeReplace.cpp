// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/TSafeReplace.h"

#include "base/Exceptions.h"
#include "output/StateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <vector>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace skrivel {

namespace {
QString StreamWriteError() {
    return QCoreApplication::translate("skrivel::Errors", "Stream write error");
}
} // namespace

namespace {

// As the kernel's own limit on links followed in one path.
constexpr int kMaxLinks = 40;

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    if (slash == 0) return QByteArrayLiteral("/");
    return path.left(slash);
}

// The path the chain of symbolic links starting at path ends at, which need not exist; empty
// when the chain is too long or cannot be read.
QByteArray FollowLinks(QByteArray path) {
    for (int i = 0; i <= kMaxLinks; ++i) {
        struct stat st;
        if (lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        QByteArray target(st.st_size > 0 ? st.st_size + 1 : 4096, '\0');
        const ssize_t n = readlink(path.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size()) return {};
        target.truncate(n);
        path = target.startsWith('/') ? target : FolderOf(path) + '/' + target;
    }
    errno = ELOOP;
    return {};
}

// The system's words for an error number, as the C library gives them.
QString Reason(int error) {
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

constexpr char kPrefix[] = ".skrivel-";
constexpr int kRandomLetters = 8;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

QByteArray RandomName() {
    QByteArray name = QByteArrayLiteral(".skrivel-");
    for (int i = 0; i < kRandomLetters; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return name;
}

// A name RandomName gives.
bool IsTemporaryName(const char* name) {
    const std::size_t prefix = sizeof kPrefix - 1;
    if (std::strlen(name) != prefix + kRandomLetters || std::strncmp(name, kPrefix, prefix) != 0)
        return false;
    return std::strspn(name + prefix, kLetters) == kRandomLetters;
}

// The lock a writer holds on its temporary file for as long as it lives: the system lets go of
// it when the writer dies, however it dies.
bool Lock(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A new file with a short hidden name that nothing in the folder has yet: created exclusively,
// so no other file, nor a link planted under that name, is ever written through.
int CreateNamedTemporary(const QByteArray& folder, QByteArray& name, mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + '/' + RandomName();
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // Another save may have taken the file for a stale one between its creation and the
        // lock, and removed it.
        struct stat opened, named;
        if (Lock(fd) && ::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &named) == 0 &&
            SameFile(opened, named))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// A new file in the folder without a name, which the system removes when the writer dies.
int CreateUnnamedTemporary(const QByteArray& folder, mode_t mode) {
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    // Nobody else can reach the file yet, so the lock is there at once.
    if (fd >= 0) (void)Lock(fd);
    return fd;
}

// What open() says when the file system or the kernel has no unnamed files.
// Gives an unnamed file a name nothing has yet, made by `nameFor` at each try; empty, with
// errno set, when it cannot.
QByteArray LinkUnderNewName(int fd, const std::function<QByteArray()>& nameFor) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = nameFor();
        int linked =
            ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
        // Without /proc, the call that needs a privilege.
        if (linked != 0 && errno == ENOENT)
            linked = ::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH);
        if (linked == 0) return name;
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR;
}

// Errors of creating a file in a folder after which writing an existing file there may still
// work.
bool FolderRefuses(int error) {
    return error == EACCES || error == EPERM || error == ENOSPC || error == EDQUOT;
}

// The names of the extended attributes of a file (by path, or by fd when path is null), access
// lists included; false when they cannot be read. None where the file system has none.
bool AttributeNames(const char* path, int fd, std::vector<QByteArray>& names) {
    names.clear();
    for (int attempt = 0; attempt < 10; ++attempt) {
        const ssize_t size = path ? ::llistxattr(path, nullptr, 0) : ::flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        QByteArray list(size, '\0');
        const ssize_t n = path ? ::llistxattr(path, list.data(), std::size_t(size))
                               : ::flistxattr(fd, list.data(), std::size_t(size));
        if (n < 0 && errno == ERANGE) continue;
        if (n < 0) return false;
        for (const QByteArray& name : list.left(n).split('\0'))
            if (!name.isEmpty()) names.push_back(name);
        return true;
    }
    return false;
}

// Gives the new file what the old one has besides its contents: owner, group, permission bits
// (without set-user-ID and set-group-ID), access lists and other extended attributes. False
// when any of it cannot be given.
bool KeepMetadata(int fd, const QByteArray& path, const struct stat& old) {
    struct stat mine;
    if (::fstat(fd, &mine) != 0) return false;
    if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    const mode_t mode = old.st_mode & 01777;
    // Some file systems have no permission bits to set; what they show must match.
    if (::fchmod(fd, mode) != 0 && (::fstat(fd, &mine) != 0 || (mine.st_mode & 07777) != mode))
        return false;

    std::vector<QByteArray> oldNames, newNames;
    if (!AttributeNames(path.constData(), -1, oldNames)) return false;
    for (const QByteArray& name : oldNames) {
        const ssize_t size = ::lgetxattr(path.constData(), name.constData(), nullptr, 0);
        if (size < 0) return false;
        QByteArray value(size, '\0');
        const ssize_t n =
            ::lgetxattr(path.constData(), name.constData(), value.data(), std::size_t(size));
        if (n < 0 || ::fsetxattr(fd, name.constData(), value.constData(), std::size_t(n), 0) != 0)
            return false;
    }
    // What the new file got from its folder (a default access list) and the old one lacks.
    if (!AttributeNames(nullptr, fd, newNames)) return false;
    for (const QByteArray& name : newNames)
        if (std::find(oldNames.begin(), oldNames.end(), name) == oldNames.end() &&
            ::fremovexattr(fd, name.constData()) != 0)
            return false;
    return true;
}

// Copies the first n bytes of one file over the start of another; false with errno. With
// failAfter at 0 or more, a write from there on fails as a broken disk would.
bool CopyStart(int from, int to, off_t n, off_t failAfter = -1) {
    std::vector<char> buffer(std::size_t(1) << 20);
    for (off_t at = 0; at < n;) {
        const std::size_t want = std::size_t(std::min<off_t>(n - at, off_t(buffer.size())));
        const ssize_t got = ::pread(from, buffer.data(), want, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) {
            errno = EIO;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            if (failAfter >= 0 && at + done >= failAfter) {
                errno = EIO;
                return false;
            }
            const ssize_t put =
                ::pwrite(to, buffer.data() + done, std::size_t(got - done), at + done);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return false;
            done += put;
        }
        at += got;
    }
    return true;
}

// Makes room for n bytes at the start of the file without changing what it holds, so that
// writing them there cannot run out of space part-way; false with errno (ENOSPC, EDQUOT).
bool Reserve(int fd, off_t n) {
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, n) == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) return false;
    // Where the file system cannot reserve, at least the free space is there now.
    struct stat st;
    struct statvfs fs;
    if (::fstat(fd, &st) != 0 || ::fstatvfs(fd, &fs) != 0) return true;
    if (n > st.st_size &&
        std::uint64_t(n - st.st_size) > std::uint64_t(fs.f_bavail) * fs.f_frsize) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

// Hidden files of our kind in the folder that belong to this user and that no live writer
// holds: left by a writer that died between naming its file and the rename, or by one on a file
// system without unnamed files. Best effort; what cannot be read is left alone.
void RemoveStaleTemporaries(const QByteArray& folder) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name)) continue;
        constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        int fd = ::openat(dirFd, entry->d_name, O_RDONLY | kFlags);
        // A temporary file takes the mode of the file it replaces, which may be write-only.
        if (fd < 0) fd = ::openat(dirFd, entry->d_name, O_WRONLY | kFlags);
        if (fd < 0) continue;
        struct stat opened, named;
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == me &&
            Lock(fd) && ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(opened, named))
            (void)::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

TSafeReplace::TSafeReplace(const QString& fileName, int mode) : fileName_(fileName), mode_(mode) {
    target_ = FollowLinks(QFile::encodeName(fileName));
    if (target_.isEmpty()) CannotCreate(Reason(errno));

    struct stat st;
    const bool exists = ::stat(target_.constData(), &st) == 0;
    if (!exists && errno != ENOENT) CannotCreate(Reason(errno));
    if (exists && S_ISDIR(st.st_mode)) CannotCreate(Reason(EISDIR));
    if (exists && !S_ISREG(st.st_mode))
        CannotCreate(QCoreApplication::translate("skrivel::Errors", "Not a regular file"));
    // A read-only file is not replaced although its folder would allow it.
    if (exists && faccessat(AT_FDCWD, target_.constData(), W_OK, AT_EACCESS) != 0)
        CannotCreate(Reason(errno));

    folder_ = FolderOf(target_);
    RemoveStaleTemporaries(folder_);
    // A new file cannot take the place of one that has other names as well.
    bool inPlace = exists && st.st_nlink > 1;
    if (!inPlace) {
        fd_ = CreateTemporary();
        if (fd_ < 0) {
            const int error = errno;
            // The folder takes no new file, but the file itself may be written.
            if (!exists || !FolderRefuses(error)) CannotCreate(Reason(error));
            inPlace = true;
        } else if (exists && !KeepMetadata(fd_, target_, st)) {
            Discard();
            inPlace = true;
        } else if (mode_ >= 0 && ::fchmod(fd_, mode_t(mode_)) != 0) {
            const int error = errno;
            Discard();
            CannotCreate(Reason(error));
        }
    }
    if (inPlace) {
        constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        targetFd_ = ::open(target_.constData(), O_RDWR | kFlags);
        // A file that may be written but not read is written without a copy of the old bytes.
        if (targetFd_ < 0 && errno == EACCES)
            targetFd_ = ::open(target_.constData(), O_WRONLY | kFlags);
        else
            oldReadable_ = targetFd_ >= 0;
        if (targetFd_ < 0) CannotCreate(Reason(errno));
        struct stat opened;
        if (::fstat(targetFd_, &opened) != 0 || !S_ISREG(opened.st_mode) || !SameFile(opened, st)) {
            Discard();
            CannotCreate(QCoreApplication::translate("skrivel::Errors", "Not a regular file"));
        }
        inPlace_ = true;
        // The new bytes wait beside the state files until their size is known and reserved.
        fd_ = CreateSpare();
        if (fd_ < 0) {
            const int error = errno;
            Discard();
            CannotCreate(Reason(error));
        }
    }
    if (!file_.open(fd_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        const QString reason = file_.errorString();
        Discard();
        CannotCreate(reason);
    }
}

int TSafeReplace::CreateTemporary() {
    // The kernel applies the umask (or the folder's default access list) to a new file's mode.
    constexpr mode_t kNewMode = 0666;
    if (!NamedTemporaryOnly) {
        const int fd = CreateUnnamedTemporary(folder_, kNewMode);
        if (fd >= 0 || !NoUnnamedFiles(errno)) return fd;
    }
    NoteFolder();
    return CreateNamedTemporary(folder_, temp_, kNewMode);
}

namespace {
constexpr char kNotePrefix[] = "saving-";
} // namespace

void TSafeReplace::NoteFolder() {
    if (noteFd_ >= 0) return;
    // Best effort: without a note only the next save in the folder removes a left-over name.
    const QByteArray state = QFile::encodeName(StateFolder());
    if (!MakePrivateFolder(StateFolder())) return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = state + '/' + kNotePrefix + RandomName().mid(9);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return;
        if (!Lock(fd) || ::write(fd, folder_.constData(), std::size_t(folder_.size())) !=
                             ssize_t(folder_.size())) {
            ::unlink(name.constData());
            ::close(fd);
            return;
        }
        note_ = name;
        noteFd_ = fd;
        return;
    }
}

void TSafeReplace::ForgetNote() {
    if (noteFd_ < 0) return;
    ::unlink(note_.constData());
    ::close(noteFd_);
    noteFd_ = -1;
    note_.clear();
}

void TSafeReplace::RemoveLeftOvers() {
    const QByteArray state = QFile::encodeName(StateFolder());
    DIR* dir = ::opendir(state.constData());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, kNotePrefix, sizeof kNotePrefix - 1) != 0) continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // A note whose writer lives is locked.
        char folder[4096];
        const ssize_t n = Lock(fd) ? ::read(fd, folder, sizeof folder) : -1;
        if (n > 0 && n < ssize_t(sizeof folder)) {
            RemoveStaleTemporaries(QByteArray(folder, n));
            (void)::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

QByteArray TSafeReplace::SpareFolder() {
    if (spareFolder_.isEmpty()) {
        const QString state = StateFolder();
        spareFolder_ = QFile::encodeName(MakePrivateFolder(state) ? state : QDir::tempPath());
    }
    return spareFolder_;
}

int TSafeReplace::CreateSpare() {
    const QByteArray folder = SpareFolder();
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || !NoUnnamedFiles(errno)) return fd;
    // Without unnamed files: a name nobody else can open, gone at once.
    QByteArray name;
    const int named = CreateNamedTemporary(folder, name, 0600);
    if (named < 0) return -1;
    ::close(named);
    const int rw = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    const int error = errno;
    ::unlink(name.constData());
    errno = error;
    return rw;
}

QByteArray TSafeReplace::KeepSpare(int fd) {
    const QByteArray base = QFile::encodeName(QFileInfo(fileName_).fileName());
    return LinkUnderNewName(
        fd, [&] { return SpareFolder() + "/old-" + RandomName().mid(9) + '-' + base; });
}

TSafeReplace::~TSafeReplace() {
    Discard();
}

void TSafeReplace::Discard() {
    if (fd_ < 0) {
        if (targetFd_ >= 0) ::close(targetFd_);
        targetFd_ = -1;
        ForgetNote();
        return;
    }
    // Gone from the folder first; what the buffer still holds then goes nowhere that matters.
    if (!temp_.isEmpty()) ::unlink(temp_.constData());
    temp_.clear();
    ForgetNote();
    file_.close();
    ::close(fd_);
    fd_ = -1;
    if (targetFd_ >= 0) ::close(targetFd_);
    targetFd_ = -1;
}

bool TSafeReplace::LinkTemporary() {
    NoteFolder();
    temp_ = LinkUnderNewName(fd_, [this] { return folder_ + '/' + RandomName(); });
    return !temp_.isEmpty();
}

void TSafeReplace::CommitInPlace() {
    const off_t size = off_t(file_.pos());
    file_.close();
    const auto fail = [this](int error, const QString& outcome) {
        Discard();
        throw EWriteError(StreamWriteError() + QStringLiteral(": ") + Reason(error) +
                          QStringLiteral("; ") + outcome);
    };
    const QString leftAsItWas =
        QCoreApplication::translate("skrivel::Errors", "the file was left as it was");
    struct stat old;
    if (::fstat(targetFd_, &old) != 0) fail(errno, leftAsItWas);
    // The old bytes are kept until the new ones are safely on the disk.
    int keep = -1;
    if (oldReadable_) {
        keep = CreateSpare();
        if (keep < 0 || !CopyStart(targetFd_, keep, old.st_size)) {
            const int error = errno;
            if (keep >= 0) ::close(keep);
            fail(error, leftAsItWas);
        }
    }
    const auto closeKeep = [&] {
        if (keep >= 0) ::close(keep);
        keep = -1;
    };
    if (size > old.st_size && !Reserve(targetFd_, size)) {
        const int error = errno;
        closeKeep();
        // Gives back what a reservation that fell short took beyond the end.
        (void)::ftruncate(targetFd_, old.st_size);
        fail(error, leftAsItWas);
    }
    // The new bytes over the old ones, then the rest of a longer old file cut off.
    if (CopyStart(fd_, targetFd_, size, FailWritingInPlace ? size / 2 : -1) &&
        ::ftruncate(targetFd_, size) == 0 && ::fsync(targetFd_) == 0 &&
        (mode_ < 0 || ::fchmod(targetFd_, mode_t(mode_)) == 0)) {
        closeKeep();
        const int fd = targetFd_;
        targetFd_ = -1;
        Discard();
        if (::close(fd) != 0)
            throw EWriteError(StreamWriteError() + QStringLiteral(": ") + Reason(errno));
        return;
    }
    const int error = errno;
    if (keep < 0)
        fail(error, QCoreApplication::translate("skrivel::Errors",
                                                "the file could not be read to keep its old "
                                                "contents, which are lost"));
    if (!FailRestoring && CopyStart(keep, targetFd_, old.st_size) &&
        ::ftruncate(targetFd_, old.st_size) == 0 && ::fsync(targetFd_) == 0) {
        closeKeep();
        fail(error, leftAsItWas);
    }
    const QByteArray kept = KeepSpare(keep);
    closeKeep();
    if (kept.isEmpty())
        fail(error,
             QCoreApplication::translate("skrivel::Errors", "its old contents could not be kept"));
    fail(error, QCoreApplication::translate("skrivel::Errors", "its old contents are kept in %1")
                    .arg(QFile::decodeName(kept)));
}

void TSafeReplace::CannotCreate(const QString& reason) const {
    throw EFCreateError(
        QCoreApplication::translate("skrivel::Errors", "Cannot create file %1").arg(fileName_) +
        QStringLiteral(": ") + reason);
}

QString TSafeReplace::WriteFailure() {
    // A write that stopped short says nothing, or "Unknown error"; the next one tells why (a
    // full disk, a size limit). Its byte goes to a file that is being discarded.
    if (fd_ >= 0) {
        (void)file_.flush();
        const char zero = 0;
        if (::write(fd_, &zero, 1) < 0) return Reason(errno);
    }
    if (file_.error() != QFileDevice::NoError) return file_.errorString();
    return {};
}

QString TSafeReplace::WriteErrorText() {
    const QString reason = WriteFailure();
    return (reason.isEmpty() ? StreamWriteError()
                             : StreamWriteError() + QStringLiteral(": ") + reason) +
           LeftAsItWas();
}

void TSafeReplace::RethrowWithReason() {
    const QString reason = WriteFailure();
    if (reason.isEmpty() && !inPlace_) throw;
    throw EWriteError(WriteErrorText());
}

QString TSafeReplace::LeftAsItWas() const {
    // Where the file is written in place, the user may fear for it; nothing has touched it yet.
    if (!inPlace_) return {};
    return QStringLiteral("; ") +
           QCoreApplication::translate("skrivel::Errors", "the file was left as it was");
}

void TSafeReplace::Commit() {
    const auto writeError = [this](const QString& text) {
        Discard();
        throw EWriteError(text);
    };
    if (fd_ < 0) writeError(StreamWriteError());
    // A full disk shows at any of these, not only at the writes.
    if (!file_.flush() || file_.error() != QFileDevice::NoError) writeError(WriteErrorText());
    if (inPlace_) {
        CommitInPlace();
        return;
    }
    if (::fsync(fd_) != 0) writeError(StreamWriteError() + QStringLiteral(": ") + Reason(errno));
    file_.close();
    // The file stays open, and locked, until it has the target's name.
    if (temp_.isEmpty() && !LinkTemporary()) {
        const int error = errno;
        Discard();
        CannotCreate(Reason(error));
    }
    if (::rename(temp_.constData(), target_.constData()) != 0) {
        const int error = errno;
        Discard();
        CannotCreate(Reason(error));
    }
    temp_.clear();
    ForgetNote();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        throw EWriteError(StreamWriteError() + QStringLiteral(": ") + Reason(errno));
    // So that the new name survives a power cut as well as the contents.
    const int folder = ::open(folder_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
}

} // namespace skrivel

#include "output/TSafeReplace.h"

#include "base/Exceptions.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skrivel {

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
    return {};
}

// A new file with a short name that nothing in the folder has yet: created exclusively, so no
// other file, nor a link planted under that name, is ever written through.
int CreateTemporary(const QByteArray& folder, QByteArray& name, mode_t mode) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray base = QByteArrayLiteral(".skrivel-");
        for (int i = 0; i < 8; ++i)
            base += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        name = folder + '/' + base;
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

TSafeReplace::TSafeReplace(const QString& fileName) : fileName_(fileName) {
    target_ = FollowLinks(QFile::encodeName(fileName));
    if (target_.isEmpty()) CannotCreate();

    struct stat st;
    const bool exists = ::stat(target_.constData(), &st) == 0;
    if (!exists && errno != ENOENT) CannotCreate();
    // A read-only file is not replaced although its folder would allow it.
    if (exists &&
        (!S_ISREG(st.st_mode) || faccessat(AT_FDCWD, target_.constData(), W_OK, AT_EACCESS) != 0))
        CannotCreate();

    // The kernel applies the umask (or the folder's default access list) to a new file's mode.
    fd_ = CreateTemporary(FolderOf(target_), temp_, 0666);
    if (fd_ < 0) CannotCreate();
    // Best effort: some file systems have no permission bits to set.
    if (exists) (void)fchmod(fd_, st.st_mode & 07777);
    if (!file_.open(fd_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        Discard();
        CannotCreate();
    }
}

TSafeReplace::~TSafeReplace() {
    Discard();
}

void TSafeReplace::Discard() {
    if (fd_ < 0) return;
    // Gone from the folder first; what the buffer still holds then goes nowhere that matters.
    ::unlink(temp_.constData());
    file_.close();
    ::close(fd_);
    fd_ = -1;
}

void TSafeReplace::CannotCreate() const {
    throw EFCreateError(QCoreApplication::translate("skrivel::Errors", "Cannot create file %1").arg(fileName_));
}

void TSafeReplace::Commit() {
    const auto writeError = [this] {
        Discard();
        throw EWriteError(QCoreApplication::translate("skrivel::Errors", "Stream write error"));
    };
    if (fd_ < 0) writeError();
    // A full disk shows at any of these, not only at the writes.
    if (!file_.flush() || file_.error() != QFileDevice::NoError) writeError();
    if (::fsync(fd_) != 0) writeError();
    file_.close();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        ::unlink(temp_.constData());
        throw EWriteError(QCoreApplication::translate("skrivel::Errors", "Stream write error"));
    }
    if (::rename(temp_.constData(), target_.constData()) != 0) {
        ::unlink(temp_.constData());
        CannotCreate();
    }
    // So that the new name survives a power cut as well as the contents.
    const int folder = ::open(FolderOf(target_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
}

} // namespace skrivel

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace skrivel {

// Replaces a file, or creates it, without putting the old one at risk: the new contents go to a
// fresh temporary file with a short name in the target's folder (so a target name of any legal
// length works), which Commit flushes, syncs and renames over the target. Until then the target
// is untouched; a replace destroyed before its Commit (a throw, an early return) removes its
// temporary file.
//
// A replaced file keeps its permission bits; a new file gets those the umask leaves of 0666.
// A symbolic link is followed to the file it points to, also when that file does not exist yet:
// that file is replaced and the link stays. Only regular files are replaced: a folder, a device
// or a pipe as the target cannot be created.
class TSafeReplace {
public:
    // Throws EFCreateError ("Cannot create file" with the path and the reason) when the target
    // cannot be replaced or created: a folder, a read-only file, a missing folder or one without
    // write access.
    explicit TSafeReplace(const QString& fileName);
    TSafeReplace(const TSafeReplace&) = delete;
    TSafeReplace& operator=(const TSafeReplace&) = delete;
    ~TSafeReplace();

    // Where the new contents go.
    QFile& Device() { return file_; }

    // Makes the new contents the target's. Throws EWriteError ("Stream write error" and the
    // reason) when they
    // cannot all be written out, EFCreateError when the target cannot be replaced after all (a
    // sticky folder where the target is another user's).
    void Commit();

    // "Stream write error" with the system's reason (a full disk, a size limit), for a writer to
    // throw when Device() took less than it was given. Call before Commit; it may write.
    QString WriteErrorText();

private:
    // "Cannot create file" with the path and the system's reason.
    [[noreturn]] void CannotCreate(const QString& reason) const;
    void Discard();

    QString fileName_;
    QByteArray temp_;
    QByteArray target_;
    int fd_ = -1;
    QFile file_;
};

} // namespace skrivel

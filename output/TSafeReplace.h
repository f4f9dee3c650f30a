// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace skrivel {

// Replaces a file, or creates it, without putting the old one at risk: the new contents go to a
// fresh temporary file in the target's folder, which Commit flushes, syncs and renames over the
// target. Until then the target is untouched.
//
// The temporary file has no name while it is written, so a writer that dies (a throw, an early
// return, a kill, a power cut) leaves nothing behind; just before the rename it gets a short
// hidden name (so a target name of any legal length works). Where the file system has no
// unnamed files, the hidden name is given at once. A writer holds a lock on its temporary file;
// each replace removes the hidden files of this kind in its folder that no live writer holds.
//
// A replaced file keeps its owner, group, permission bits (set-user-ID and set-group-ID
// excepted), access lists and extended attributes; a new file gets the permission bits the
// umask leaves of 0666, or exactly the mode given. Where the new file cannot be given them
// (another user's file), where the file has other hard links, or where the folder takes no new
// file but the file may be written, the file is written in place instead: the new contents
// wait in an unnamed file in the state folder until Commit knows their size, reserves it in the
// target and has copied the old contents there too; a failure then puts the old contents back
// ("the file was left as it was"), or, when even that fails, names where they are kept. A file
// that may be written but not read has no copy kept.
// A symbolic link is followed to the file it points to, also when that file does not exist yet:
// that file is replaced and the link stays. Only regular files are replaced: a folder, a device
// or a pipe as the target cannot be created.
class TSafeReplace {
public:
    // Throws EFCreateError ("Cannot create file" with the path and the reason) when the target
    // cannot be replaced or created: a folder, a read-only file, a missing folder or one without
    // write access.
    // A mode of 0 or more is given to the file exactly, whatever the umask or the old file had.
    explicit TSafeReplace(const QString& fileName, int mode = -1);
    TSafeReplace(const TSafeReplace&) = delete;
    TSafeReplace& operator=(const TSafeReplace&) = delete;
    ~TSafeReplace();

    // Where the new contents go.
    QFile& Device() { return file_; }

    // Makes the new contents the target's. Throws EWriteError ("Stream write error" and the
    // reason) when they cannot all be written out, EFCreateError when the target cannot be
    // replaced after all (a sticky folder where the target is another user's).
    void Commit();

    // "Stream write error" with the system's reason (a full disk, a size limit), for a writer to
    // throw when Device() took less than it was given. Call before Commit; it may write.
    QString WriteErrorText();
    // For a catch block of a write error from writing to Device(): throws it again, as
    // WriteErrorText when the system has a reason, else as it was.
    [[noreturn]] void RethrowWithReason();

    // Removes the hidden names that a writer killed between naming its file and the rename
    // left, wherever it was writing: while a name of ours stands, a note in the state folder
    // says where. For the program's start.
    static void RemoveLeftOvers();

    // Tests set this to act as on a file system without unnamed files.
    static inline bool NamedTemporaryOnly = false;
    // Tests set these to have writing in place fail half-way, and putting the old contents
    // back fail too.
    static inline bool FailWritingInPlace = false;
    static inline bool FailRestoring = false;

private:
    [[noreturn]] void CannotCreate(const QString& reason) const;
    // Why the last write failed, as the system says; empty when it does not say.
    QString WriteFailure();
    // An unnamed temporary file, or a named one where there are none; -1 with errno.
    int CreateTemporary();
    void Discard();
    void CommitInPlace();
    // Notes the folder in the state folder before a hidden name is given there; ForgetNote
    // when the name is gone.
    void NoteFolder();
    void ForgetNote();
    // "; the file was left as it was" while the file is written in place, else nothing.
    QString LeftAsItWas() const;
    // The state folder, or the system's temporary folder where it cannot be made.
    QByteArray SpareFolder();
    // An unnamed file there for reading and writing; -1 with errno.
    int CreateSpare();
    // Gives an unnamed file there a name after the target's; empty when it cannot.
    QByteArray KeepSpare(int fd);
    // Gives the unnamed temporary file a hidden name in the folder; false with errno when it
    // cannot have one.
    bool LinkTemporary();

    QString fileName_;
    QByteArray folder_;
    // The hidden name of the temporary file; empty while it has none.
    QByteArray temp_;
    QByteArray target_;
    int fd_ = -1;
    // Writing the target itself: fd_ is then where the new contents wait.
    bool inPlace_ = false;
    int targetFd_ = -1;
    bool oldReadable_ = false;
    int mode_ = -1;
    QByteArray spareFolder_;
    QByteArray note_;
    int noteFd_ = -1;
    QFile file_;
};

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/StateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace skrivel {

QString StateFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The base directory rules: a relative path is to be ignored.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/skrivel2");
}

bool MakePrivateFolder(const QString& folder) {
    // The folders above are the user's to set up; only this one holds unsaved drawings.
    if (!QDir().mkpath(QFileInfo(folder).absolutePath())) return false;
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Not left to the umask, and a folder an older version made readable to all is tightened.
    if ((st.st_mode & 07777) != 0700 && st.st_uid == ::geteuid())
        (void)::chmod(name.constData(), 0700);
    return true;
}

} // namespace skrivel

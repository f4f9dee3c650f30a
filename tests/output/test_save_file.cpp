// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Saving a picture to a file through the safe replace, without a window: what a failed save
// leaves (nothing new, the old file intact), what a replaced file keeps, links, and saves that
// die part-way.

#include "base/Exceptions.h"
#include "output/BitmapSave.h"
#include "output/TSafeReplace.h"
#include "raster/BitmapFile.h"
#include "raster/TColor.h"
#include "testkit/core/ChildOutput.h"
#include "testkit/core/Files.h"
#include "testkit/core/Pixels.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skrivel {
namespace {

// An image of w x h from colours given row by row, top row first.
QImage MakeImage(int w, int h, std::initializer_list<TColor> colors) {
    QImage image(w, h, QImage::Format_RGB32);
    auto it = colors.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, ColorToRgb(*it++));
    return image;
}

// ---- saving to a file ----

// Saves in a child process, as an ordinary user even when the tests run as root (root is not
// stopped by permission bits), optionally with a limit on the size of files it may write so
// that the writing fails part-way as on a full disk. Returns "saved" or the error text.
std::string SaveAsOrdinaryUser(const QString& path, const QImage& image, rlim_t fileSizeLimit,
                               bool asRoot = false) {
    return RunInChild(
        [&]() -> std::string {
            try {
                SaveBitmapToFile(path, image);
                return "saved";
            } catch (const Exception& e) {
                return e.what();
            } catch (...) {
                return "unexpected exception";
            }
        },
        fileSizeLimit, asRoot);
}

struct FileCase {
    const char* name;
    // Builds the case inside `folder` (open to everybody) and returns the path to save to.
    std::function<QString(const QString& folder)> arrange;
    rlim_t fileSizeLimit;
    // "saved", or the message with %s for the path.
    const char* outcome;
    // The case needs the old file to be another user's than the saving one.
    bool needsRoot = false;
    // Saved by root rather than by an ordinary user.
    bool asRoot = false;
    // Written in place: a failure leaves what was written, not the old file.
    bool inPlace = false;
    // What else the saved file must show.
    std::function<void(const QString& path, const QImage& image)> after = {};
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

const QByteArray kOldFile = QByteArrayLiteral("the picture saved before");

// A file name of exactly `bytes` bytes in UTF-8 (the most a name may have is 255), ending in
// ".bmp"; with `wide`, mostly of two-byte letters.
QString NameOfBytes(int bytes, bool wide = false) {
    QString name;
    int left = bytes - 4;
    if (wide)
        for (; left >= 3; left -= 2)
            name += QChar(0xE9);
    name += QString(left, QLatin1Char('x'));
    name += ".bmp";
    EXPECT_EQ(QFile::encodeName(name).size(), bytes);
    return name;
}

QString OldFile(const QString& path, int mode = 0666) {
    WriteFile(path, kOldFile);
    chmod(QFile::encodeName(path), mode_t(mode));
    return path;
}

// The ordinary user who saves in the table.
constexpr uid_t kSaver = 65534;
constexpr gid_t kSaversGroup = 65534;

// An old file of the saving user's, with an owner and group of its own when we can give them.
QString SaversFile(const QString& path, int mode = 0666, uid_t owner = kSaver,
                   gid_t group = kSaversGroup) {
    WriteFile(path, kOldFile);
    if (geteuid() == 0) (void)!chown(QFile::encodeName(path), owner, group);
    // After the owner: a change of owner clears the set-ID bits.
    chmod(QFile::encodeName(path), mode_t(mode));
    return path;
}

struct Owner {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    bool operator==(const Owner&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Owner& o) {
    return os << "uid " << o.uid << " gid " << o.gid << " mode 0" << std::oct << o.mode << std::dec;
}

Owner OwnerOf(const QString& path) {
    struct stat st {};
    stat(QFile::encodeName(path), &st);
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

ino_t InodeOf(const QString& path) {
    struct stat st {};
    return stat(QFile::encodeName(path), &st) == 0 ? st.st_ino : 0;
}

QByteArray Attribute(const QString& path, const char* name) {
    char value[1024];
    const ssize_t n = getxattr(QFile::encodeName(path), name, value, sizeof value);
    return n < 0 ? QByteArray() : QByteArray(value, n);
}

// An access list as the kernel stores it: owner rw, user 1234 rw, owning group r, mask rw,
// others nothing.
QByteArray AccessList() {
    QByteArray acl;
    const auto le16 = [&](int v) { acl.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            acl.append(char((v >> (8 * i)) & 0xFF));
    };
    const auto entry = [&](int tag, int perm, std::uint32_t id) {
        le16(tag);
        le16(perm);
        le32(id);
    };
    le32(2); // version
    entry(0x01, 6, 0xFFFFFFFF);
    entry(0x02, 6, 1234);
    entry(0x04, 4, 0xFFFFFFFF);
    entry(0x10, 6, 0xFFFFFFFF);
    entry(0x20, 0, 0xFFFFFFFF);
    return acl;
}

const FileCase kFileCases[] = {
    {"ReplacesAWritableFile", [](const QString& folder) { return SaversFile(folder + "/old.bmp"); },
     0, "saved"},
    {"ReadOnlyFile",
     [](const QString& folder) {
         WriteFile(folder + "/old.bmp", kOldFile);
         chmod(QFile::encodeName(folder + "/old.bmp"), 0444);
         return folder + "/old.bmp";
     },
     0, "Cannot create file %s: Permission denied"},
    {"NewFileInFolderWithoutWriteAccess",
     [](const QString& folder) {
         QDir(folder).mkdir("locked");
         chmod(QFile::encodeName(folder + "/locked"), 0555);
         return folder + "/locked/new.bmp";
     },
     0, "Cannot create file %s: Permission denied"},
    // No temporary file can go beside it, so the file is written in place.
    {"WritableFileInFolderWithoutWriteAccess",
     [](const QString& folder) {
         QDir(folder).mkdir("locked");
         SaversFile(folder + "/locked/old.bmp");
         chmod(QFile::encodeName(folder + "/locked"), 0555);
         return folder + "/locked/old.bmp";
     },
     0, "saved"},
    {"MissingFolder", [](const QString& folder) { return folder + "/missing/new.bmp"; }, 0,
     "Cannot create file %s: No such file or directory"},
    {"PathIsAFolder",
     [](const QString& folder) {
         QDir(folder).mkpath("pictures.bmp/inside");
         chmod(QFile::encodeName(folder + "/pictures.bmp"), 0777);
         return folder + "/pictures.bmp";
     },
     0, "Cannot create file %s: Is a directory"},
    {"WriteFailsPartWay", [](const QString& folder) { return SaversFile(folder + "/old.bmp"); },
     4096, "Stream write error: File too large"},
    // Names up to the longest a folder takes, so the temporary name beside them must be short.
    {"NewFileWith249ByteName",
     [](const QString& folder) { return folder + "/" + NameOfBytes(249); }, 0, "saved"},
    {"NewFileWith255ByteName",
     [](const QString& folder) { return folder + "/" + NameOfBytes(255); }, 0, "saved"},
    {"Replaces249ByteName",
     [](const QString& folder) { return SaversFile(folder + "/" + NameOfBytes(249)); }, 0, "saved"},
    {"Replaces255ByteName",
     [](const QString& folder) { return SaversFile(folder + "/" + NameOfBytes(255)); }, 0, "saved"},
    {"Replaces255ByteNameOfTwoByteLetters",
     [](const QString& folder) { return SaversFile(folder + "/" + NameOfBytes(255, true)); }, 0,
     "saved"},
    {"WriteFailsPartWayOn255ByteName",
     [](const QString& folder) { return SaversFile(folder + "/" + NameOfBytes(255)); }, 4096,
     "Stream write error: File too large"},
    {"NameLongerThanAFolderTakes",
     [](const QString& folder) { return folder + "/" + NameOfBytes(256); }, 0,
     "Cannot create file %s: File name too long"},
    // A new file could not be moved over another user's file there, nor be made theirs: the
    // file is written in place.
    {"AnotherUsersFileInAStickyFolder",
     [](const QString& folder) {
         QDir(folder).mkdir("shared");
         chmod(QFile::encodeName(folder + "/shared"), 01777);
         return OldFile(folder + "/shared/old.bmp");
     },
     0, "saved", true, false, true,
     [](const QString& path, const QImage&) {
         EXPECT_EQ(OwnerOf(path), (Owner{0, 0, 0666}));
     }},
    {.name = "WriteFailsPartWayInPlace",
     .arrange = [](const QString& folder) { return OldFile(folder + "/old.bmp"); },
     .fileSizeLimit = 4096,
     .outcome = "Stream write error: File too large; the file was left as it was",
     .needsRoot = true,
     .inPlace = true,
     .after = [](const QString& path, const QImage&) { EXPECT_EQ(ReadAll(path), kOldFile); }},
    {.name = "RootKeepsAUsersOwnerGroupAndMode",
     .arrange =
         [](const QString& folder) { return SaversFile(folder + "/old.bmp", 0600, 1000, 100); },
     .fileSizeLimit = 0,
     .outcome = "saved",
     .needsRoot = true,
     .asRoot = true,
     .after =
         [](const QString& path, const QImage&) {
             EXPECT_EQ(OwnerOf(path), (Owner{1000, 100, 0600}));
         }},
    // The saver cannot give a new file that group: written in place, which keeps it.
    {.name = "KeepsAGroupTheSaverIsNotIn",
     .arrange =
         [](const QString& folder) { return SaversFile(folder + "/old.bmp", 0660, kSaver, 0); },
     .fileSizeLimit = 0,
     .outcome = "saved",
     .needsRoot = true,
     .inPlace = true,
     .after =
         [](const QString& path, const QImage&) {
             EXPECT_EQ(OwnerOf(path), (Owner{kSaver, 0, 0660}));
         }},
    {.name = "DropsSetUserAndSetGroupId",
     .arrange = [](const QString& folder) { return SaversFile(folder + "/old.bmp", 06755); },
     .fileSizeLimit = 0,
     .outcome = "saved",
     .needsRoot = true,
     // Root's writes keep the bits that an ordinary user's writes would clear.
     .asRoot = true,
     .after =
         [](const QString& path, const QImage&) {
             EXPECT_EQ(OwnerOf(path), (Owner{kSaver, kSaversGroup, 0755}));
         }},
    // A new file would leave the other name on the old picture.
    {.name = "AHardLinkShowsTheNewPicture",
     .arrange =
         [](const QString& folder) {
             SaversFile(folder + "/old.bmp");
             link(QFile::encodeName(folder + "/old.bmp"), QFile::encodeName(folder + "/other.bmp"));
             return folder + "/old.bmp";
         },
     .fileSizeLimit = 0,
     .outcome = "saved",
     .inPlace = true,
     .after =
         [](const QString& path, const QImage& image) {
             const QString other = QFileInfo(path).path() + "/other.bmp";
             EXPECT_EQ(ReadAll(other), EncodeBitmap24(image));
             EXPECT_EQ(InodeOf(other), InodeOf(path));
         }},
    {.name = "KeepsAccessListAndAttributes",
     .arrange =
         [](const QString& folder) {
             const QString path = SaversFile(folder + "/old.bmp", 0640);
             const QByteArray name = QFile::encodeName(path);
             const QByteArray acl = AccessList();
             if (setxattr(name, "system.posix_acl_access", acl.constData(), acl.size(), 0) != 0 ||
                 setxattr(name, "user.origin", "scanner", 7, 0) != 0)
                 return QString(); // the file system has no such things
             return path;
         },
     .fileSizeLimit = 0,
     .outcome = "saved",
     .after =
         [](const QString& path, const QImage&) {
             EXPECT_EQ(Attribute(path, "system.posix_acl_access").toHex(), AccessList().toHex());
             EXPECT_EQ(Attribute(path, "user.origin"), "scanner");
             // The group's bits show the mask, rw, not wider.
             EXPECT_EQ(OwnerOf(path).mode, 0660u);
         }},
    {"DeviceIsNotReplaced",
     [](const QString& folder) {
         const QString path = folder + "/pipe.bmp";
         mkfifo(QFile::encodeName(path), 0666);
         chmod(QFile::encodeName(path), 0666);
         return path;
     },
     0, "Cannot create file %s: Not a regular file"},
};

class SaveFile : public testing::TestWithParam<FileCase> {};

TEST_P(SaveFile, FailsWithItsMessageAndLeavesTheFolderAsItWas) {
    const FileCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "needs a second user";
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.path() + "/case";
    ASSERT_TRUE(QDir().mkdir(folder));
    chmod(QFile::encodeName(temp.path()), 0755);
    chmod(QFile::encodeName(folder), 0777);
    const QString path = c.arrange(folder);
    if (path.isEmpty()) GTEST_SKIP() << "the file system cannot hold the case";
    QStringList before = Listing(folder);
    const ino_t inode = InodeOf(path);

    // Big enough that the limited case fails well inside the pixels.
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(ColorToRgb(clBlue));
    const std::string result = SaveAsOrdinaryUser(path, image, c.fileSizeLimit, c.asRoot);

    const std::string expected = QString::fromLatin1(c.outcome).replace("%s", path).toStdString();
    EXPECT_EQ(result, expected);
    if (expected == "saved" && !before.contains(path)) {
        before << path;
        before.sort();
    }
    EXPECT_EQ(Listing(folder), before) << "no other file is added or left behind";
    if (expected == "saved") {
        EXPECT_EQ(ReadAll(path), EncodeBitmap24(image));
    } else if (QFileInfo(path).isFile() && !c.inPlace) {
        EXPECT_EQ(ReadAll(path), kOldFile) << "the old file is intact";
    }
    if (c.inPlace) {
        EXPECT_EQ(InodeOf(path), inode) << "written in place";
    }
    if (c.after) c.after(path, image);

    // Let QTemporaryDir remove everything.
    for (const QString& entry : Listing(folder))
        if (QFileInfo(entry).isDir()) chmod(QFile::encodeName(entry), 0777);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFile, testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In this process: "saved" or the error text.
std::string SaveHere(const QString& path, const QImage& image) {
    try {
        SaveBitmapToFile(path, image);
        return "saved";
    } catch (const Exception& e) {
        return e.what();
    }
}

TEST(SaveFile, APictureTooLargeForTheFormatIsRefusedAndTheOldFileKept) {
    QTemporaryDir temp;
    const QString path = OldFile(temp.path() + "/old.bmp", 0644);
    const QStringList before = Listing(temp.path());
    // 5.7 GB of pixels that are never touched.
    const QImage image = UntouchedImage(21846, 65537);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(SaveHere(path, image), "The picture of 21846 x 65537 pixels is too large for a BMP "
                                     "file, which holds at most 4 GiB");
    EXPECT_EQ(ReadAll(path), kOldFile);
    EXPECT_EQ(Listing(temp.path()), before);
}

// A file with a second name is written in place; when the writing breaks off there, the old
// bytes are put back, or, when even that fails, kept under a name the message gives.
struct TInPlaceFailure {
    const char* name;
    bool restoreFails;
    const char* outcome; // %k: where the old contents are kept
};

void PrintTo(const TInPlaceFailure& c, std::ostream* os) {
    *os << c.name;
}

class InPlaceFailure : public testing::TestWithParam<TInPlaceFailure> {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(temp.path() + "/state"));
        TSafeReplace::FailWritingInPlace = true;
        TSafeReplace::FailRestoring = GetParam().restoreFails;
    }
    void TearDown() override {
        TSafeReplace::FailWritingInPlace = TSafeReplace::FailRestoring = false;
        qunsetenv("XDG_STATE_HOME");
    }
    QTemporaryDir temp;
};

TEST_P(InPlaceFailure, PutsTheOldBytesBackOrSaysWhereTheyAre) {
    const QString path = temp.path() + "/old.bmp", other = temp.path() + "/other.bmp";
    // Longer than the new picture, so that both the overwritten start and the tail count.
    const QByteArray old = QByteArray(3 << 20, 'o') + kOldFile;
    WriteFile(path, old);
    ASSERT_EQ(link(QFile::encodeName(path), QFile::encodeName(other)), 0);
    QImage image(1000, 700, QImage::Format_RGB32);
    image.fill(ColorToRgb(clBlue));

    const QString result = QString::fromStdString(SaveHere(path, image));
    const QStringList kept =
        QDir(temp.path() + "/state/skrivel2").entryList({"old-*-old.bmp"}, QDir::Files);
    const QString keptPath =
        kept.isEmpty() ? QString() : temp.path() + "/state/skrivel2/" + kept[0];
    EXPECT_EQ(result, QStringLiteral("Stream write error: Input/output error; ") +
                          QString::fromLatin1(GetParam().outcome).replace("%k", keptPath));
    if (GetParam().restoreFails) {
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(ReadAll(keptPath), old);
        EXPECT_EQ(OwnerOf(keptPath).mode, 0600u) << "the copy is the user's alone";
    } else {
        EXPECT_EQ(kept, QStringList()) << "no copy is left once the file has its bytes back";
        EXPECT_EQ(ReadAll(path), old);
        EXPECT_EQ(ReadAll(other), old);
    }
    EXPECT_EQ(InodeOf(other), InodeOf(path));
    QStringList expected{temp.path() + "/state/skrivel2"};
    if (!keptPath.isEmpty()) expected << keptPath;
    EXPECT_EQ(Listing(temp.path() + "/state"), expected) << "nothing else is left in the state";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InPlaceFailure,
    testing::Values(TInPlaceFailure{"OldBytesPutBack", false, "the file was left as it was"},
                    TInPlaceFailure{"RestoreFailsToo", true, "its old contents are kept in %k"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a link holds, as written.
QString LinkText(const QString& path) {
    char buffer[4096];
    const ssize_t n = readlink(QFile::encodeName(path), buffer, sizeof buffer);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buffer, n));
}

mode_t ModeOf(const QString& path) {
    struct stat st;
    return stat(QFile::encodeName(path), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(SaveFile, AReplacedFileKeepsItsModeAndANewOneGetsWhatTheUmaskLeaves) {
    QTemporaryDir temp;
    const QImage image = MakeImage(1, 1, {clRed});
    const struct {
        const char* name;
        int oldMode; // -1: no old file
        mode_t umask;
        mode_t mode;
    } table[] = {
        {"new under 022", -1, 022, 0644},
        {"new under 077", -1, 077, 0600},
        {"replaced 0640 under 077", 0640, 077, 0640},
        {"replaced 0606 under 022", 0606, 022, 0606},
        {"replaced 0755 under 022", 0755, 022, 0755},
    };
    int n = 0;
    for (const auto& t : table) {
        SCOPED_TRACE(t.name);
        const QString path = temp.path() + QString("/case%1.bmp").arg(n++);
        if (t.oldMode >= 0) OldFile(path, t.oldMode);
        const mode_t was = umask(t.umask);
        const std::string result = SaveHere(path, image);
        umask(was);
        EXPECT_EQ(result, "saved");
        EXPECT_EQ(ModeOf(path), t.mode);
        EXPECT_EQ(ReadAll(path), EncodeBitmap24(image));
    }
}

TEST(SaveFile, ALinkStaysAndTheFileItLeadsToIsReplacedOrCreated) {
    QTemporaryDir temp;
    const QString folder = temp.path();
    const QImage image = MakeImage(2, 1, {clRed, clBlue});
    const auto link = [&](const char* target, const char* name) {
        ASSERT_EQ(symlink(target, QFile::encodeName(folder + "/" + name)), 0) << name;
    };
    OldFile(folder + "/real.bmp");
    QDir(folder).mkdir("sub");
    link("real.bmp", "link.bmp");
    link(QFile::encodeName(folder + "/link.bmp"), "chain.bmp");
    link("sub/later.bmp", "dangling.bmp");
    link("sub", "folder.bmp");
    link("loop.bmp", "loop.bmp");
    link("sub/missing/new.bmp", "nowhere.bmp");

    EXPECT_EQ(SaveHere(folder + "/chain.bmp", image), "saved");
    EXPECT_EQ(ReadAll(folder + "/real.bmp"), EncodeBitmap24(image));
    EXPECT_EQ(SaveHere(folder + "/dangling.bmp", image), "saved");
    EXPECT_EQ(ReadAll(folder + "/sub/later.bmp"), EncodeBitmap24(image));
    const struct {
        const char* name;
        const char* reason;
    } refused[] = {{"folder.bmp", "Is a directory"},
                   {"loop.bmp", "Too many levels of symbolic links"},
                   {"nowhere.bmp", "No such file or directory"}};
    for (const auto& r : refused) {
        const QString path = folder + "/" + r.name;
        EXPECT_EQ(SaveHere(path, image),
                  "Cannot create file " + path.toStdString() + ": " + r.reason);
    }

    const struct {
        const char* name;
        const char* target;
    } links[] = {{"link.bmp", "real.bmp"},
                 {"dangling.bmp", "sub/later.bmp"},
                 {"folder.bmp", "sub"},
                 {"loop.bmp", "loop.bmp"},
                 {"nowhere.bmp", "sub/missing/new.bmp"}};
    for (const auto& l : links) {
        EXPECT_EQ(LinkText(folder + "/" + l.name), l.target) << l.name;
    }
    EXPECT_EQ(LinkText(folder + "/chain.bmp"), folder + "/link.bmp");
    QStringList expected;
    for (const char* name : {"chain.bmp", "dangling.bmp", "folder.bmp", "link.bmp", "loop.bmp",
                             "nowhere.bmp", "real.bmp", "sub", "sub/later.bmp"})
        expected << folder + "/" + name;
    EXPECT_EQ(Listing(folder), expected) << "nothing else is left behind";
}

// ---- saves that die part-way ----

// A replace in a child process that stops at each step until the parent lets it go on: once
// the replace is made ('o'), after each chunk of 1 MB written ('w') and just before the commit
// ('c'). So the parent can kill it at a known point without timing anything.
class TPausedSave {
public:
    TPausedSave(const QString& path, int chunks) {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(up[0]);
            close(down[1]);
            alarm(60);
            const auto step = [&](char sign) {
                char go;
                if (write(up[1], &sign, 1) != 1 || read(down[0], &go, 1) != 1) _exit(2);
            };
            try {
                TSafeReplace file(path);
                step('o');
                const QByteArray chunk(1 << 20, 'n');
                for (int i = 0; i < chunks; ++i) {
                    file.Device().write(chunk);
                    file.Device().flush();
                    step('w');
                }
                step('c');
                file.Commit();
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        signs_ = up[0];
        goOn_ = down[1];
    }
    ~TPausedSave() {
        if (pid_ > 0) Kill();
        if (signs_ >= 0) close(signs_);
        if (goOn_ >= 0) close(goOn_);
    }

    // The child's next step; 0 when it has ended.
    char Next() {
        char sign = 0;
        return read(signs_, &sign, 1) == 1 ? sign : 0;
    }
    void GoOn() { (void)!write(goOn_, "g", 1); }
    void Kill() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Lets the child run to its end; true when it committed.
    bool Finish() {
        while (Next() != 0)
            GoOn();
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    int signs_ = -1;
    int goOn_ = -1;
};

// Hidden files left in the folder besides the names given.
QStringList Leftovers(const QString& folder, const QStringList& names) {
    QStringList left = Listing(folder);
    for (const QString& name : names)
        left.removeAll(folder + "/" + name);
    return left;
}

class KilledSaves : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { TSafeReplace::NamedTemporaryOnly = GetParam(); }
    void TearDown() override { TSafeReplace::NamedTemporaryOnly = false; }
};

TEST_P(KilledSaves, LeaveNoFileOnceTheNextSaveHasRunAndTheOldFileIntact) {
    QTemporaryDir temp;
    const QString folder = temp.path();
    const QString path = OldFile(folder + "/picture.bmp");
    constexpr int kKills = 60, kChunks = 4;
    // Killed at every point in turn: after the replace is made, after each chunk, before the
    // commit.
    for (int i = 0; i < kKills; ++i) {
        TPausedSave save(path, kChunks);
        const int stepsBeforeKill = 1 + i % (kChunks + 2);
        for (int step = 1;; ++step) {
            const char sign = save.Next();
            ASSERT_NE(sign, 0) << "the child ended at step " << step;
            if (step == stepsBeforeKill) break;
            save.GoOn();
        }
        save.Kill();
    }
    const QStringList left = Leftovers(folder, {"picture.bmp"});
    std::printf("leftover files after %d kills: %d\n", kKills, int(left.size()));
    if (!GetParam()) {
        EXPECT_EQ(left, QStringList()) << "a file without a name goes with its writer";
    } else {
        // Each save removes what the killed one before it left.
        EXPECT_LE(left.size(), 1);
    }
    EXPECT_EQ(ReadAll(path), kOldFile);

    TPausedSave last(path, 1);
    EXPECT_TRUE(last.Finish());
    EXPECT_EQ(Leftovers(folder, {"picture.bmp"}), QStringList());
    EXPECT_EQ(ReadAll(path), QByteArray(1 << 20, 'n'));
}

// A kill leaves a hidden name only on a file system without unnamed files; the next start of
// the program removes it as well as the next save in that folder would, and its note goes too.
TEST(KilledSave, LeavesNoHiddenNameOnceTheProgramStartsAgain) {
    QTemporaryDir temp;
    const QString folder = temp.path() + "/pictures", state = temp.path() + "/state";
    ASSERT_TRUE(QDir().mkpath(folder));
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    TSafeReplace::NamedTemporaryOnly = true;
    const QString path = OldFile(folder + "/picture.bmp");
    {
        TPausedSave save(path, 1);
        ASSERT_EQ(save.Next(), 'o');
        save.Kill();
    }
    const QStringList killed = Leftovers(folder, {"picture.bmp"});
    EXPECT_EQ(killed.size(), 1) << "the kill left its hidden name";
    // A live writer's name and note are left alone.
    TPausedSave live(folder + "/other.bmp", 1);
    ASSERT_EQ(live.Next(), 'o');
    TSafeReplace::NamedTemporaryOnly = false;
    TSafeReplace::RemoveLeftOvers();
    const QStringList left = Leftovers(folder, {"picture.bmp"});
    EXPECT_EQ(left.size(), 1);
    EXPECT_FALSE(left.contains(killed.value(0)));
    EXPECT_EQ(ReadAll(path), kOldFile);
    live.GoOn();
    EXPECT_TRUE(live.Finish());
    EXPECT_EQ(Leftovers(folder, {"picture.bmp", "other.bmp"}), QStringList());
    EXPECT_EQ(QDir(state + "/skrivel2").entryList({"saving-*"}, QDir::Files), QStringList());
    qunsetenv("XDG_STATE_HOME");
}

TEST_P(KilledSaves, ALiveWritersFileIsLeftAlone) {
    QTemporaryDir temp;
    const QString folder = temp.path();
    TPausedSave writer(folder + "/slow.bmp", 2);
    ASSERT_EQ(writer.Next(), 'o');
    writer.GoOn();
    ASSERT_EQ(writer.Next(), 'w');
    const QStringList before = Leftovers(folder, {});
    EXPECT_EQ(before.size(), GetParam() ? 1 : 0);
    // Another save in the folder while the writer waits.
    EXPECT_EQ(SaveHere(folder + "/quick.bmp", MakeImage(1, 1, {clRed})), "saved");
    EXPECT_EQ(Leftovers(folder, {"quick.bmp"}), before);
    writer.GoOn();
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(ReadAll(folder + "/slow.bmp"), QByteArray(2 << 20, 'n'));
    EXPECT_EQ(Leftovers(folder, {"quick.bmp", "slow.bmp"}), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Temporaries, KilledSaves, testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "Named" : "Unnamed");
                         });

} // namespace
} // namespace skrivel

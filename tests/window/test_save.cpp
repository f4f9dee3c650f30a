#include "app/TForm1.h"
#include "output/BitmapSave.h"
#include "raster/BitmapFile.h"
#include "base/Exceptions.h"
#include "testkit/core/Pixels.h"
#include "testkit/window/TModalWatch.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TImageControl.h"
#include "widgets/TSaveDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

QByteArray Headers(int w, int h, int rowSize) {
    const int image = rowSize * h;
    const int file = 54 + image;
    auto le32 = [](int v) { return Bytes({v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24}); };
    return Bytes({'B', 'M'}) + le32(file) + Bytes({0, 0, 0, 0}) + le32(54) + le32(40) + le32(w) +
           le32(h) + Bytes({1, 0, 24, 0}) + le32(0) + le32(image) + QByteArray(16, '\0');
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every entry below dir, so a test sees a leftover temporary file.
QStringList Listing(const QString& dir) {
    QStringList names;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next();
    names.sort();
    return names;
}

QImage Rgb32(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

// ---- the bytes of the file ----

TEST(BitmapBytes, ThreeByTwoCanvasHasTwelveByteRowsAndSeventyEightBytes) {
    const QImage image = MakeImage(3, 2,
                                   {clRed, clLime, clBlue, //
                                    clWhite, clBlack, RGBToColor(0x12, 0x34, 0x56)});
    const QByteArray expected =
        Headers(3, 2, 12) +
        // The bottom row comes first; each pixel blue, green, red; three zero bytes pad the row.
        Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x56, 0x34, 0x12, 0, 0, 0}) +
        Bytes({0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0});
    const QByteArray bytes = EncodeBitmap24(image);
    ASSERT_EQ(bytes.size(), 78);
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));
}

TEST(BitmapBytes, FourPixelWideRowsNeedNoPadding) {
    const QImage image = MakeImage(4, 2,
                                   {clBlue, clRed, clBlack, clWhite, //
                                    clGray, RGBToColor(1, 2, 3), clYellow, clLime});
    const QByteArray expected =
        Headers(4, 2, 12) +
        Bytes({0x80, 0x80, 0x80, 0x03, 0x02, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00}) +
        Bytes({0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(EncodeBitmap24(image).toHex(' '), expected.toHex(' '));
}

TEST(BitmapBytes, EveryPaddingDecodesToTheImageWithZeroPadBytes) {
    for (int w = 1; w <= 9; ++w) {
        for (int h : {1, 3}) {
            SCOPED_TRACE(testing::Message() << w << " x " << h);
            QImage image(w, h, QImage::Format_RGB32);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    image.setPixel(x, y, qRgb(37 * x + 11 * y, 255 - 29 * x, 90 + 41 * y));
            const QByteArray bytes = EncodeBitmap24(image);
            int rowSize = 3 * w;
            while (rowSize % 4)
                ++rowSize;
            ASSERT_EQ(bytes.size(), 54 + rowSize * h);
            EXPECT_EQ(bytes.left(54), Headers(w, h, rowSize));
            for (int row = 0; row < h; ++row)
                for (int i = 3 * w; i < rowSize; ++i)
                    EXPECT_EQ(bytes[54 + row * rowSize + i], '\0')
                        << "row " << row << " byte " << i;
            // An independent reader sees the same picture.
            EXPECT_EQ(Rgb32(QImage::fromData(bytes, "BMP")), image);
        }
    }
}

// A device that takes `room` bytes and then fails, as a full disk does.
class FillingDevice : public QIODevice {
public:
    explicit FillingDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }
    QByteArray Written;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        const qint64 n = std::min(len, room_ - qint64(Written.size()));
        if (n <= 0) return -1;
        Written.append(data, n);
        return n;
    }

private:
    qint64 room_;
};

TEST(BitmapBytes, ADeviceThatFillsUpGivesStreamWriteError) {
    const QImage image = MakeImage(3, 2, {clRed, clRed, clRed, clBlue, clBlue, clBlue});
    for (qint64 room : {0, 10, 54, 77}) {
        SCOPED_TRACE(room);
        FillingDevice device(room);
        try {
            WriteBitmap24(device, image);
            ADD_FAILURE() << "no error";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), "Stream write error");
        }
    }
    FillingDevice roomy(78);
    WriteBitmap24(roomy, image);
    EXPECT_EQ(roomy.Written, EncodeBitmap24(image));
}

// ---- saving to a file ----

// Saves in a child process, as an ordinary user even when the tests run as root (root is not
// stopped by permission bits), optionally with a limit on the size of files it may write so
// that the writing fails part-way as on a full disk. Returns "saved" or the error text.
std::string SaveAsOrdinaryUser(const QString& path, const QImage& image, rlim_t fileSizeLimit) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        close(fds[0]);
        alarm(60);
        std::string result = "saved";
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            result = "cannot drop to uid 65534";
        } else {
            if (fileSizeLimit) {
                // Past the limit write() fails with EFBIG instead of raising the signal.
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            try {
                SaveBitmapToFile(path, image);
            } catch (const Exception& e) {
                result = e.what();
            } catch (...) {
                result = "unexpected exception";
            }
        }
        (void)!write(fds[1], result.data(), result.size());
        _exit(0);
    }
    close(fds[1]);
    std::string result;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) result.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "child died";
    return result;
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

const FileCase kFileCases[] = {
    {"ReplacesAWritableFile",
     [](const QString& folder) {
         WriteFile(folder + "/old.bmp", kOldFile);
         chmod(QFile::encodeName(folder + "/old.bmp"), 0666);
         return folder + "/old.bmp";
     },
     0, "saved"},
    {"ReadOnlyFile",
     [](const QString& folder) {
         WriteFile(folder + "/old.bmp", kOldFile);
         chmod(QFile::encodeName(folder + "/old.bmp"), 0444);
         return folder + "/old.bmp";
     },
     0, "Cannot create file %s"},
    {"NewFileInFolderWithoutWriteAccess",
     [](const QString& folder) {
         QDir(folder).mkdir("locked");
         chmod(QFile::encodeName(folder + "/locked"), 0555);
         return folder + "/locked/new.bmp";
     },
     0, "Cannot create file %s"},
    // Replacing the file would need a temporary file beside it.
    {"WritableFileInFolderWithoutWriteAccess",
     [](const QString& folder) {
         QDir(folder).mkdir("locked");
         WriteFile(folder + "/locked/old.bmp", kOldFile);
         chmod(QFile::encodeName(folder + "/locked/old.bmp"), 0666);
         chmod(QFile::encodeName(folder + "/locked"), 0555);
         return folder + "/locked/old.bmp";
     },
     0, "Cannot create file %s"},
    {"MissingFolder", [](const QString& folder) { return folder + "/missing/new.bmp"; }, 0,
     "Cannot create file %s"},
    {"PathIsAFolder",
     [](const QString& folder) {
         QDir(folder).mkpath("pictures.bmp/inside");
         chmod(QFile::encodeName(folder + "/pictures.bmp"), 0777);
         return folder + "/pictures.bmp";
     },
     0, "Cannot create file %s"},
    {"WriteFailsPartWay",
     [](const QString& folder) {
         WriteFile(folder + "/old.bmp", kOldFile);
         chmod(QFile::encodeName(folder + "/old.bmp"), 0666);
         return folder + "/old.bmp";
     },
     4096, "Stream write error"},
    // Names up to the longest a folder takes, so the temporary name beside them must be short.
    {"NewFileWith249ByteName",
     [](const QString& folder) { return folder + "/" + NameOfBytes(249); }, 0, "saved"},
    {"NewFileWith255ByteName",
     [](const QString& folder) { return folder + "/" + NameOfBytes(255); }, 0, "saved"},
    {"Replaces249ByteName",
     [](const QString& folder) { return OldFile(folder + "/" + NameOfBytes(249)); }, 0, "saved"},
    {"Replaces255ByteName",
     [](const QString& folder) { return OldFile(folder + "/" + NameOfBytes(255)); }, 0, "saved"},
    {"Replaces255ByteNameOfTwoByteLetters",
     [](const QString& folder) { return OldFile(folder + "/" + NameOfBytes(255, true)); }, 0,
     "saved"},
    {"WriteFailsPartWayOn255ByteName",
     [](const QString& folder) { return OldFile(folder + "/" + NameOfBytes(255)); }, 4096,
     "Stream write error"},
    {"NameLongerThanAFolderTakes",
     [](const QString& folder) { return folder + "/" + NameOfBytes(256); }, 0,
     "Cannot create file %s"},
    // The new file could be written, but not moved over a file of another user there.
    {"AnotherUsersFileInAStickyFolder",
     [](const QString& folder) {
         QDir(folder).mkdir("shared");
         chmod(QFile::encodeName(folder + "/shared"), 01777);
         return OldFile(folder + "/shared/old.bmp");
     },
     0, "Cannot create file %s", true},
    {"DeviceIsNotReplaced",
     [](const QString& folder) {
         const QString path = folder + "/pipe.bmp";
         mkfifo(QFile::encodeName(path), 0666);
         chmod(QFile::encodeName(path), 0666);
         return path;
     },
     0, "Cannot create file %s"},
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
    QStringList before = Listing(folder);

    // Big enough that the limited case fails well inside the pixels.
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(ColorToRgb(clBlue));
    const std::string result = SaveAsOrdinaryUser(path, image, c.fileSizeLimit);

    const std::string expected = QString::fromLatin1(c.outcome).replace("%s", path).toStdString();
    EXPECT_EQ(result, expected);
    if (expected == "saved" && !before.contains(path)) {
        before << path;
        before.sort();
    }
    EXPECT_EQ(Listing(folder), before) << "no other file is added or left behind";
    if (expected == "saved") {
        EXPECT_EQ(ReadAll(path), EncodeBitmap24(image));
    } else if (QFileInfo(path).isFile()) {
        EXPECT_EQ(ReadAll(path), kOldFile) << "the old file is intact";
    }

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
    for (const char* refused : {"folder.bmp", "loop.bmp", "nowhere.bmp"}) {
        const QString path = folder + "/" + refused;
        EXPECT_EQ(SaveHere(path, image), "Cannot create file " + path.toStdString());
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

// ---- the save dialog ----

QFileDialog* AsFileDialog(QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    EXPECT_NE(dialog, nullptr) << "a file dialog opens";
    return dialog;
}

QLineEdit* NameBox(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>("fileNameEdit");
}

// Types a name in the folder as the user does and presses Save; a dialog left open is
// cancelled and counts as a failure.
void TypeNameAndSave(QWidget* modal, const QString& folder, const QString& name) {
    QFileDialog* dialog = AsFileDialog(modal);
    if (!dialog) return;
    if (!folder.isEmpty()) dialog->setDirectory(folder);
    QLineEdit* box = NameBox(dialog);
    ASSERT_NE(box, nullptr);
    box->clear();
    QTest::keyClicks(box, name);
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    ASSERT_NE(save, nullptr);
    save->click();
    if (dialog->isVisible()) {
        ADD_FAILURE() << "the dialog did not take " << name.toStdString();
        dialog->reject();
    }
}

TSaveDialog FormDialog() {
    // As the window declares it.
    TForm1 form;
    return form.SaveDialog1;
}

TEST(SaveDialog, OffersBmpFirstAndByDefaultThenTheOtherTypes) {
    TModalWatch watch;
    TSaveDialog dialog = FormDialog();
    EXPECT_EQ(dialog.DefaultExt, "bmp");
    EXPECT_TRUE(dialog.Filter.startsWith("bmp|*.bmp|"));
    EXPECT_EQ(dialog.FilterIndex, 1);
    bool seen = false;
    watch.Next([&](QWidget* modal) {
        QFileDialog* fd = AsFileDialog(modal);
        if (!fd) return;
        seen = true;
        EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(fd->nameFilters(),
                  (QStringList{"bmp (*.bmp)", "PNG image (*.png)", "SVG image (*.svg)",
                               "Skrivel drawing (*.skrivel)"}));
        EXPECT_EQ(fd->defaultSuffix(), "bmp");
        auto* types = fd->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(types->count(), 4);
        EXPECT_EQ(types->currentText(), "bmp");
        fd->reject();
    });
    EXPECT_FALSE(dialog.Execute(nullptr));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(TSaveDialog::NameFilters("Bitmaps|*.bmp;*.dib|All|*") ==
                (QStringList{"Bitmaps (*.bmp *.dib)", "All (*)"}));
}

struct TypedName {
    const char* typed;
    const char* chosen;
};

void PrintTo(const TypedName& n, std::ostream* os) {
    *os << '"' << n.typed << '"';
}

class SaveDialogName : public testing::TestWithParam<TypedName> {};

TEST_P(SaveDialogName, GetsBmpOnlyWhenTypedWithoutExtensionAndAsksNothing) {
    TModalWatch watch;
    QTemporaryDir temp;
    const QString folder = QDir(temp.path()).canonicalPath();
    WriteFile(folder + "/old.bmp", kOldFile);
    TSaveDialog dialog = FormDialog();
    watch.Next([&](QWidget* modal) { TypeNameAndSave(modal, folder, GetParam().typed); });
    ASSERT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.FileName, folder + "/" + GetParam().chosen);
    EXPECT_TRUE(watch.Texts.isEmpty()) << "asked: " << watch.Texts.join(" | ").toStdString();
    EXPECT_EQ(ReadAll(folder + "/old.bmp"), kOldFile) << "the dialog itself writes nothing";
}

INSTANTIATE_TEST_SUITE_P(Names, SaveDialogName,
                         testing::Values(TypedName{"picture", "picture.bmp"},
                                         TypedName{"picture.bmp", "picture.bmp"},
                                         TypedName{"picture.png", "picture.png"},
                                         // An existing file is taken without a question.
                                         TypedName{"old", "old.bmp"}));

TEST(SaveDialog, AppendsBmpAlsoToANameThatIsAFolderInTheCurrentDirectory) {
    TModalWatch watch;
    QTemporaryDir temp;
    const QString folder = QDir(temp.path()).canonicalPath();
    QDir(folder).mkpath("elsewhere/sketch");
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder + "/elsewhere");
    TSaveDialog dialog = FormDialog();
    watch.Next([&](QWidget* modal) { TypeNameAndSave(modal, folder, "sketch"); });
    const bool confirmed = dialog.Execute(nullptr);
    QDir::setCurrent(before);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(dialog.FileName, folder + "/sketch.bmp");
}

TEST(SaveDialog, OpensOnTheNameConfirmedLastAndKeepsItOnCancel) {
    TModalWatch watch;
    QTemporaryDir temp;
    const QString folder = QDir(temp.path()).canonicalPath();
    TSaveDialog dialog = FormDialog();
    watch.Next([&](QWidget* modal) {
        QFileDialog* fd = AsFileDialog(modal);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(NameBox(fd)->text(), "") << "empty at the first run";
        TypeNameAndSave(modal, folder, "first");
    });
    ASSERT_TRUE(dialog.Execute(nullptr));
    ASSERT_EQ(dialog.FileName, folder + "/first.bmp");

    watch.Next([&](QWidget* modal) {
        QFileDialog* fd = AsFileDialog(modal);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(QDir(fd->directory()).canonicalPath(), folder);
        EXPECT_EQ(NameBox(fd)->text(), "first.bmp");
        fd->reject();
    });
    EXPECT_FALSE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.FileName, folder + "/first.bmp");

    // Confirming the offered name as it stands gives it again.
    watch.Next([&](QWidget* modal) {
        QFileDialog* fd = AsFileDialog(modal);
        ASSERT_NE(fd, nullptr);
        fd->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->click();
        if (fd->isVisible()) fd->reject();
    });
    EXPECT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.FileName, folder + "/first.bmp");
}

// ---- the Save button on the window ----

class SaveButton : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        folder = QDir(temp.path()).canonicalPath();
        ASSERT_TRUE(form.Show());
    }

    void Drag(QPoint from, QPoint to) { form.Drag({from, (from + to) / 2, to}); }

    // A closed shape, filled inside with the fill colour.
    void DrawFilledBox() {
        Drag({20, 20}, {80, 20});
        Drag({80, 20}, {80, 80});
        Drag({80, 80}, {20, 80});
        Drag({20, 80}, {20, 20});
        QTest::mouseClick(form->Image1, Qt::RightButton, {}, {50, 50});
    }

    QImage Picture() { return form.Picture(); }

    void Save(const QString& name) {
        watch.Next([this, name](QWidget* modal) { TypeNameAndSave(modal, folder, name); });
        form->SaveBtn->click();
    }

    QTemporaryDir temp;
    QString folder;
    TWindowFixture form;
    TModalWatch watch;
};

TEST_F(SaveButton, WritesWhatTheCanvasShowsAtItsCurrentSize) {
    DrawFilledBox();
    const QImage shown = Picture();
    ASSERT_GT(CountColor(shown, clRed), 1000) << "the fill is part of the picture";
    ASSERT_GT(CountColor(shown, clBlue), 100);

    Save("sketch");
    const QString path = folder + "/sketch.bmp";
    EXPECT_EQ(ReadAll(path), EncodeBitmap24(shown));
    const QImage read(path, "BMP");
    EXPECT_EQ(read.size(), shown.size());
    EXPECT_EQ(Rgb32(read), shown);

    // After a resize the file follows the canvas, saved over the same name without a question.
    form->showNormal();
    form->resize(500, 400);
    QCoreApplication::processEvents();
    const QImage resized = Picture();
    ASSERT_NE(resized.size(), shown.size());
    watch.Next([](QWidget* modal) {
        QFileDialog* fd = AsFileDialog(modal);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(NameBox(fd)->text(), "sketch.bmp") << "offers the name of the last save";
        fd->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->click();
        if (fd->isVisible()) fd->reject();
    });
    form->SaveBtn->click();
    EXPECT_EQ(Rgb32(QImage(path, "BMP")), resized);
    EXPECT_EQ(Listing(folder), QStringList{path});
    EXPECT_TRUE(watch.Texts.isEmpty()) << watch.Texts.join(" | ").toStdString();
}

TEST_F(SaveButton, CancelWritesNothing) {
    DrawFilledBox();
    const QImage shown = Picture();
    form->SaveDialog1.FileName = folder + "/offered.bmp";
    watch.Next([](QWidget* modal) {
        if (QFileDialog* fd = AsFileDialog(modal)) fd->reject();
    });
    form->SaveBtn->click();
    EXPECT_TRUE(Listing(folder).isEmpty());
    EXPECT_TRUE(watch.Texts.isEmpty());
    EXPECT_EQ(Picture(), shown);
}

TEST_F(SaveButton, AFileThatCannotBeCreatedIsReportedAndDrawingGoesOn) {
    DrawFilledBox();
    const QImage shown = Picture();
    const int strokes = form->Engine().StrokeCount();
    Save("missing/sketch");
    ASSERT_EQ(watch.Texts.size(), 1);
    EXPECT_EQ(watch.Texts[0], "Cannot create file " + folder + "/missing/sketch.bmp");
    EXPECT_EQ(watch.Icons[0], QMessageBox::Critical);
    EXPECT_TRUE(Listing(folder).isEmpty());
    EXPECT_EQ(Picture(), shown);
    EXPECT_EQ(form->Engine().StrokeCount(), strokes);

    Drag({150, 150}, {200, 180});
    EXPECT_EQ(form->Engine().StrokeCount(), strokes + 1);
    EXPECT_GT(CountColor(Picture(), clBlue), CountColor(shown, clBlue));
}

} // namespace
} // namespace skrivel

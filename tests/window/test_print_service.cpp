// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"
#include "output/DrawingFile.h"
#include "output/PrintCanvas.h"
#include "testkit/window/TModalWatch.h"
#include "tests/window/PrintPages.h"
#include "widgets/TPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace skrivel {
namespace {

// ---- end to end through a print service with a PDF queue ----

// A private CUPS scheduler listening only on a socket in PrintServiceDir(), with one cups-pdf queue
// as its default that writes its PDFs into a folder of ours. The queue's settings file has to
// live in /etc/cups, where the backend looks for it; it is removed again at the end.
class PrintService : public testing::Test {
protected:
    // The process id keeps queues of parallel runs apart and lets a later run tell whose leftovers
    // it finds. Process 4321 gets skrivel-test-4321 and the settings file
    // cups-pdf-skrivel-test-4321.conf, from which RemoveLeftovers() reads the 4321 back.
    static inline const QString kQueue =
        QStringLiteral("skrivel-test-") + QString::number(getpid());
    // Empty when the machine has all that is needed. It is set once for the suite; SetUp() skips
    // each test while it holds a reason, and TearDownTestSuite() reads it too.
    static inline QString skipReason;
    // What went wrong in Start(), empty on success. Unlike skipReason it fails the tests: the
    // tools are there, but the service did not come up.
    static inline QString setupError;
    // Owned by the suite: Start() makes it, TearDownTestSuite() deletes it. It stays null when the
    // suite is skipped or Start() gives up before launching.
    static inline QProcess* cupsd = nullptr;

    // The queue's own call of the PDF writer, as shipped but keeping every image as the job
    // has it: neither resampled nor turned into JPEG, so that the PDF shows what was printed.
    static inline const QString kGsCall = QStringLiteral(
        "GSCall %s -q -dCompatibilityLevel=%s -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite "
        "-sOutputFile=\"%s\" -dAutoRotatePages=/PageByPage -dPDFSETTINGS=/prepress "
        "-dAutoFilterColorImages=false -dColorImageFilter=/FlateEncode "
        "-dAutoFilterGrayImages=false -dGrayImageFilter=/FlateEncode "
        "-dDownsampleColorImages=false -dDownsampleGrayImages=false "
        "-dDownsampleMonoImages=false -c -f %s\n");

    static QString OutDir() { return PrintServiceDir() + QStringLiteral("/out"); }
    // The backend picks its settings by the queue name in the device URI, so this name and the
    // "cups-pdf:/" URI given to lpadmin must both be built from kQueue.
    static QString QueueConf() {
        return QStringLiteral("/etc/cups/cups-pdf-") + kQueue + QStringLiteral(".conf");
    }
    // The first description file that exists wins. An empty result means neither is installed,
    // which WhyNot() turns into a skip.
    static QString Ppd() {
        for (const char* path : {"/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd",
                                 "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd"})
            if (QFileInfo::exists(QString::fromLatin1(path))) return QString::fromLatin1(path);
        return {};
    }

    // Returns the first requirement that is not met, or an empty string. It changes nothing on the
    // machine, so it can run before Start(), which writes to /etc/cups.
    static QString WhyNot() {
        if (geteuid() != 0) return QStringLiteral("cupsd and the cups-pdf backend need root");
        if (QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"}).isEmpty())
            return QStringLiteral("cupsd is not installed (Debian package cups)");
        for (const char* tool : {"lpadmin", "lpstat"})
            if (QStandardPaths::findExecutable(tool, {"/usr/sbin", "/usr/bin"}).isEmpty())
                return QStringLiteral("%1 is not installed (cups-client)").arg(tool);
        if (!QFileInfo::exists("/usr/lib/cups/backend/cups-pdf") || Ppd().isEmpty())
            return QStringLiteral("the cups-pdf queue is not installed (printer-driver-cups-pdf)");
        // Being root is not enough here: a read-only mount refuses root as well.
        if (!QFileInfo("/etc/cups").isWritable())
            return QStringLiteral("/etc/cups is not writable for the queue's settings");
        return {};
    }

    // Replaces what the file held. The count is compared in UTF-8 bytes, not in characters, so
    // that text outside ASCII is not mistaken for a short write.
    static bool WriteText(const QString& path, const QString& text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
    }

    // Only the last 4000 bytes, to keep failure messages readable. A log that cannot be opened
    // gives an empty string, so callers can append the result unconditionally.
    static QString ErrorLog() {
        QFile log(PrintServiceDir() + QStringLiteral("/log/error_log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(4000))
                                             : QString();
    }

    // What runs of these tests that were killed left behind.
    static void RemoveLeftovers() {
        // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH counts as
        // gone: EPERM would mean a live process of another user. A name whose rest is not a number
        // is left alone.
        const auto dead = [](const QString& pid) {
            bool ok = false;
            const int n = pid.toInt(&ok);
            return ok && kill(n, 0) != 0 && errno == ESRCH;
        };
        const QString confPrefix = QStringLiteral("cups-pdf-skrivel-test-");
        // Cuts the prefix and the five characters of ".conf": cups-pdf-skrivel-test-4321.conf
        // becomes 4321.
        for (const QString& name : QDir("/etc/cups").entryList({confPrefix + "*.conf"}))
            if (dead(name.mid(confPrefix.size()).chopped(5))) QFile::remove("/etc/cups/" + name);
        const QString dirPrefix = QStringLiteral("skrivel-cups-");
        for (const QString& name : QDir::temp().entryList({dirPrefix + "*"}, QDir::Dirs))
            if (dead(name.mid(dirPrefix.size())))
                QDir(QDir::temp().filePath(name)).removeRecursively();
    }

    // Returns an empty string on success, else the message for setupError. It does not clean up
    // when it fails half-way; TearDownTestSuite() runs in either case and removes what was made.
    static QString Start() {
        RemoveLeftovers();
        // RemoveLeftovers() spares folders whose process id is alive, and this process's own id
        // is. A folder from an earlier run that had the same id is cleared here.
        QDir(PrintServiceDir()).removeRecursively();
        // The filters run as an unprivileged user and must reach the spool.
        for (const char* sub : {"conf/ppd", "spool/tmp", "cache", "state", "log", "out", "client"})
            if (!QDir().mkpath(PrintServiceDir() + "/" + sub))
                return "cannot make " + PrintServiceDir();
        QFile::setPermissions(PrintServiceDir(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                  QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                  QFileDevice::ExeGroup);
        const QString d = PrintServiceDir();
        // The chain stops at the first file that cannot be written. Out and AnonDirName name the
        // same folder, so PDFs of known and of anonymous users both land where Pdfs() looks.
        const bool written =
            WriteText(d + "/cupsd.conf", "Listen " + PrintServiceSocket() +
                                             "\nLogLevel info\nBrowsing No\nWebInterface No\n"
                                             "DefaultAuthType None\n"
                                             "<Location />\n  Order allow,deny\n  Allow all\n"
                                             "</Location>\n"
                                             "<Policy default>\n  <Limit All>\n"
                                             "    Order deny,allow\n  </Limit>\n</Policy>\n") &&
            WriteText(d + "/cups-files.conf",
                      "ServerRoot " + d + "/conf\nRequestRoot " + d + "/spool\nTempDir " + d +
                          "/spool/tmp\nCacheDir " + d + "/cache\nStateDir " + d +
                          "/state\nAccessLog " + d + "/log/access_log\nErrorLog " + d +
                          "/log/error_log\nPageLog " + d + "/log/page_log\nPrintcap " + d +
                          "/printcap\nSystemGroup root\n") &&
            WriteText(QueueConf(), "Out " + OutDir() + "\nAnonDirName " + OutDir() + "\nSpool " +
                                       d + "/spool/cups-pdf\nLog " + d + "/log\nGrp root\n" +
                                       kGsCall);
        if (!written) return "cannot write the configuration";

        cupsd = new QProcess();
        // With the channels merged, the readAll() below also returns what the scheduler wrote to
        // stderr before it stopped.
        cupsd->setProcessChannelMode(QProcess::MergedChannels);
        // Goes with this process, also when it is killed before it can stop the scheduler.
        cupsd->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // "-f" keeps the scheduler in the foreground. Otherwise it would detach, the process
        // watched here would end at once, and terminate() would no longer reach the scheduler.
        cupsd->start(QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"}),
                     {"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
        if (!cupsd->waitForStarted(10000)) return "cupsd does not start";
        bool up = false;
        // A started process need not be listening yet. 200 rounds with a 100 ms pause give it at
        // least 20 seconds; a scheduler that has exited, say over its configuration, ends the wait
        // early.
        for (int i = 0; i < 200 && !up; ++i) {
            if (cupsd->state() != QProcess::Running)
                return "cupsd stopped: " + QString::fromLocal8Bit(cupsd->readAll()) + ErrorLog();
            up = RunTool("lpstat", {"-r"}).output.contains("scheduler is running");
            if (!up) QTest::qWait(100);
        }
        if (!up) return "cupsd does not answer: " + ErrorLog();

        // After "-p", "-E" enables the queue and lets it accept jobs; placed before it, the same
        // option would ask for encryption.
        const ToolRun add =
            RunTool("lpadmin", {"-p", kQueue, "-E", "-v", "cups-pdf:/" + kQueue, "-P", Ppd()});
        if (!add.ok) return "lpadmin -p: " + add.output + ErrorLog();
        // The tests never choose a printer in the dialog, so the queue has to be the default.
        const ToolRun makeDefault = RunTool("lpadmin", {"-d", kQueue});
        if (!makeDefault.ok) return "lpadmin -d: " + makeDefault.output;
        return {};
    }

    static void SetUpTestSuite() {
        skipReason = WhyNot();
        if (skipReason.isEmpty()) setupError = Start();
    }

    // The scheduler is stopped before its folders go, so that it does not write into them
    // meanwhile. It gets 15 seconds to end by itself, then is killed.
    static void TearDownTestSuite() {
        if (cupsd) {
            cupsd->terminate();
            if (!cupsd->waitForFinished(15000)) {
                cupsd->kill();
                cupsd->waitForFinished(5000);
            }
            delete cupsd;
            cupsd = nullptr;
        }
        // The settings file is written only by Start(), which does not run when there is a reason
        // to skip.
        if (skipReason.isEmpty()) QFile::remove(QueueConf());
        QDir(PrintServiceDir()).removeRecursively();
    }

    // Both the skip and the failed assertion return from here, and the test body then does not
    // run. The wait for earlier jobs is bounded at 600 rounds of 100 ms, about a minute plus the
    // lpstat calls, after which the test goes on regardless.
    void SetUp() override {
        if (!skipReason.isEmpty())
            GTEST_SKIP() << "no print service here: " << skipReason.toStdString();
        ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
        // A job of an earlier test still under way would be taken for this test's.
        for (int i = 0; i < 600 && !PendingJobs().isEmpty(); ++i)
            QTest::qWait(100);
    }

    // Jobs the service knows of, finished or not, one a line.
    static QString AllJobs() { return RunTool("lpstat", {"-W", "all", "-o"}).output.trimmed(); }
    static QString PendingJobs() { return RunTool("lpstat", {"-o"}).output.trimmed(); }

    // The entries come sorted by name, so two listings of an unchanged folder compare equal.
    static QStringList Pdfs() {
        QStringList paths;
        for (const QFileInfo& f : QDir(OutDir()).entryInfoList({"*.pdf"}, QDir::Files))
            paths << f.absoluteFilePath();
        return paths;
    }

    // The finished PDF of a job printed after `before`, waiting for it a bounded while.
    static std::optional<QString> WaitForNewPdf(const QStringList& before) {
        for (int i = 0; i < 1200; ++i) {
            QStringList added = Pdfs();
            for (const QString& old : before)
                added.removeAll(old);
            // A PDF may appear while it is still being written, so the queue must be empty too.
            // With a.pdf before and a.pdf and b.pdf now, b.pdf is returned; two new files never
            // match and the wait runs out.
            if (added.size() == 1 && PendingJobs().isEmpty()) return added.first();
            QTest::qWait(100);
        }
        return std::nullopt;
    }
};

TEST_F(PrintService, CancellingTheDialogStartsNoJob) {
    ASSERT_EQ(QPrinterInfo::defaultPrinter().printerName().toStdString(), kQueue.toStdString());
    TForm1 form;
    FillQuarters(form.Canvas());
    const QString jobsBefore = AllJobs();
    const QStringList pdfsBefore = Pdfs();
    TModalWatch boxes;
    bool shown = false;
    // Set up before the click, because click() returns only after the modal dialog has closed.
    boxes.Next([&](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        if (dialog) {
            shown = true;
            EXPECT_EQ(dialog->printer(), &Printer()) << "the dialog works on the global printer";
            EXPECT_EQ(dialog->printer()->printerName().toStdString(), kQueue.toStdString());
        }
        // Outside the check for the type, so that an unexpected dialog is closed too and the test
        // fails instead of hanging.
        static_cast<QDialog*>(modal)->reject();
    });
    form.PrintBtn->click();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(" | ").toStdString();
    // AllJobs() includes finished jobs, so even one that was done quickly would show up here.
    EXPECT_EQ(AllJobs().toStdString(), jobsBefore.toStdString());
    EXPECT_EQ(Pdfs().join(", ").toStdString(), pdfsBefore.join(", ").toStdString());
}

TEST_F(PrintService, PrintsTheSquareOnTheDefaultQueue) {
    TForm1 form;
    FillQuarters(form.Canvas());
    const QStringList pdfsBefore = Pdfs();
    TModalWatch boxes;
    boxes.Next([](QWidget* modal) {
        EXPECT_NE(qobject_cast<QPrintDialog*>(modal), nullptr);
        static_cast<QDialog*>(modal)->accept();
    });
    form.PrintBtn->click();
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(" | ").toStdString();
    // In another output format the print would go to a file and bypass the queue, and the wait
    // below would be for nothing.
    ASSERT_EQ(Printer().outputFormat(), QPrinter::NativeFormat);
    ASSERT_EQ(Printer().printerName().toStdString(), kQueue.toStdString());

    const std::optional<QString> pdf = WaitForNewPdf(pdfsBefore);
    ASSERT_TRUE(pdf) << "no PDF from the queue; jobs: " << AllJobs().toStdString() << "\n"
                     << ErrorLog().toStdString();
    ExpectSquareOnPage(*pdf, ExpectedSquare(Printer()));
}

TEST_F(PrintService, PrintsTheDrawingAtTheQueuesResolutionLosslessly) {
    TForm1 form;
    const QString drawing = PrintServiceDir() + QStringLiteral("/ring.skrivel");
    SaveDrawingToFile(drawing, RingDrawing());
    form.OpenDrawing(drawing);
    ASSERT_EQ(form.Engine().FillsShown(), 1);
    const QStringList pdfsBefore = Pdfs();
    TModalWatch boxes;
    boxes.Next([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
    form.PrintBtn->click();
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(" | ").toStdString();
    // Taken after the dialog was accepted, since the page size in pixels depends on the printer
    // and resolution in use.
    const int side = PrintSquareSide(Printer().width(), Printer().height());

    const std::optional<QString> pdf = WaitForNewPdf(pdfsBefore);
    ASSERT_TRUE(pdf) << "no PDF from the queue; jobs: " << AllJobs().toStdString() << "\n"
                     << ErrorLog().toStdString();
    const std::vector<PdfImage> images = PdfImages(*pdf);
    ASSERT_FALSE(images.empty());
    int height = 0;
    // The PDF may hold the square as several strips, one below the other. Each must have the full
    // width, and the heights must add up: for a side of 1000, strips of 400 and 600.
    for (const PdfImage& image : images) {
        EXPECT_EQ(image.width, side) << "at the resolution of " << Printer().resolution();
        EXPECT_NE(image.encoding.toStdString(), "jpeg") << "stored lossily";
        height += image.height;
    }
    EXPECT_EQ(height, side);
    // The fill shows on the page at the queue's resolution.
    const QImage page = StackedImages(*pdf);
    ASSERT_EQ(page.size(), QSize(side, side));
    // A little right of and below the centre: for a side of 1000, the pixel (550, 550). The limits
    // ask for a nearly pure blue but leave room for small colour shifts.
    const QRgb inside = page.pixel(side / 2 + side / 20, side / 2 + side / 20);
    EXPECT_LT(qRed(inside), 40);
    EXPECT_LT(qGreen(inside), 40);
    EXPECT_GT(qBlue(inside), 215);
}

} // namespace
} // namespace skrivel

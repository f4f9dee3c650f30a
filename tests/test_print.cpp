/*
 * Checks how the canvas gets onto paper, from the arithmetic of the square's side through pages
 * made by Qt's PDF engine to the Print button of TForm1, with and without a print service. Pages
 * are judged from outside: pdfinfo counts them, pdftoppm turns the first into pixels, and the
 * inked area and its four colours are compared with ExpectedSquare. Environment variables set
 * while globals are initialised point this process and the tools it starts at a private socket.
 * PrintService runs a scheduler at that socket just for its own tests, so the button test before
 * them finds no printer.
 */
#include "MessageBoxWatch.h"
#include "TestSupport.h"

#include "app/TForm1.h"
#include "output/PrintCanvas.h"
#include "platform/Exceptions.h"
#include "platform/TPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>

#include <optional>
#include <stdexcept>

namespace {

// Every printer these tests see is on a print service they start themselves, reached at this
// socket; where none runs there, the system has no printers at all. Set before anything asks.
const QString kServiceDir =
    QDir::tempPath() + QStringLiteral("/skrivel-cups-") + QString::number(getpid());
// Globals of one file are initialised from top to bottom, so this has to stand after kServiceDir
// and before kServiceChosen, which uses it.
const QString kServiceSocket = kServiceDir + QStringLiteral("/cups.sock");
// The initialiser is run for its side effects, before main starts. The tools started through
// QProcess inherit these values, so lpstat and lpadmin talk to the same socket as Qt does here.
[[maybe_unused]] const bool kServiceChosen = [] {
    qputenv("CUPS_SERVER", kServiceSocket.toLocal8Bit());
    // Client settings of the machine (a default destination in lpoptions) stay out too.
    qputenv("CUPS_SERVERROOT", (kServiceDir + QStringLiteral("/client")).toLocal8Bit());
    // Both variables name a default destination for CUPS clients and would win over the default
    // queue that Start sets.
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    return true;
}();

// ---- helpers ----

struct ToolRun {
    // Stays false unless the tool started, ended in time, did not crash and returned 0.
    bool ok = false;
    // Standard and error output together, or RunTool's own message if the tool did not start or
    // finish.
    QString output;
};

// Blocks until the tool ends. Starting and running each get the full timeout, so a call can take
// about twice timeoutMs. A failure comes back in the result and fails no test by itself; the
// caller decides what it means.
ToolRun RunTool(const QString& program, const QStringList& args, int timeoutMs = 60000) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    ToolRun run;
    if (!process.waitForStarted(timeoutMs)) {
        run.output = program + QStringLiteral(": cannot start");
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        // Waits again after the kill, so that the process is gone before its QProcess is
        // destroyed.
        process.kill();
        process.waitForFinished();
        run.output = program + QStringLiteral(": timed out");
        return run;
    }
    run.output = QString::fromLocal8Bit(process.readAll());
    // The exit code has a meaning only after a normal exit, so a crash is ruled out first.
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

// The canvas picture: four quarters in clearly different colours, wider than high so that the
// stretch to a square shows.
constexpr TColor clGreen = 0x008000;

// The halves are integer divisions: 60 x 30 gives four quarters of 30 x 15, while a width of 5
// gives columns 0 and 1 to the left and 2 to 4 to the right.
QImage Quarters(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            const TColor c = bottom ? (right ? clBlack : clGreen) : (right ? clBlue : clRed);
            image.setPixel(x, y, ColorToRgb(c));
        }
    return image;
}

// Paints the picture in the canvas's own size, so nothing is scaled before printing.
void FillQuarters(TCanvas& canvas) {
    const int w = canvas.Width(), h = canvas.Height();
    const QImage q = Quarters(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            canvas.SetPixel(x, y, RgbToColor(q.pixel(x, y)));
}

// Takes the number from pdfinfo's "Pages:" line: mid(6) drops the label and trimmed() the padding.
// Without such a line, as when the tool cannot start, the result is -1, which no expected count
// matches.
int PageCount(const QString& pdf) {
    const ToolRun info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.output.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
    return -1;
}

// The first page at 72 dpi, one pixel a point.
QImage Rasterise(const QString& pdf) {
    // With -singlefile, pdftoppm adds only .png to the prefix and no page number. The image of
    // page.pdf is page.pdf.page.png, which the *.pdf filter in Pdfs passes over.
    const QString prefix = pdf + QStringLiteral(".page");
    const ToolRun run = RunTool(QStringLiteral("pdftoppm"), {"-r", "72", "-png", "-singlefile",
                                                             "-f", "1", "-l", "1", pdf, prefix});
    EXPECT_TRUE(run.ok) << "pdftoppm (poppler-utils): " << run.output.toStdString();
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// One channel below 200 is enough, so all four colours of the picture count as ink, while white
// and very pale edge pixels do not.
bool Inked(QRgb c) {
    return qRed(c) < 200 || qGreen(c) < 200 || qBlue(c) < 200;
}

// Starts from a null rectangle, which a union ignores, and grows it by one 1 x 1 rectangle for
// each inked pixel. A blank page leaves it null, with a width of 0.
QRect InkBounds(const QImage& page) {
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (Inked(page.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// A limit of 60 a channel leaves room for colour shifts on the way through the PDF and still
// separates the closest pair: clGreen has 128 in its green channel and clBlack 0, so no pixel is
// near both.
bool Near(QRgb c, TColor expected) {
    const QRgb e = ColorToRgb(expected);
    return std::abs(qRed(c) - qRed(e)) < 60 && std::abs(qGreen(c) - qGreen(e)) < 60 &&
           std::abs(qBlue(c) - qBlue(e)) < 60;
}

// Where the printer puts the square on the page, in points: the printable area's corner and
// the side S, both from the printer's own figures.
QRectF ExpectedSquare(QPrinter& printer) {
    // Subtracting the paper's corner gives a position measured from the sheet's edge, as in the
    // raster image. The side is worked out in device pixels, with the rounding that involves, and
    // only then scaled: 2400 pixels at 600 dots an inch are 288 points.
    const QRectF paper = printer.paperRect(QPrinter::Point);
    const QRectF printable = printer.pageRect(QPrinter::Point);
    const double side =
        PrintSquareSide(printer.width(), printer.height()) * 72.0 / printer.resolution();
    return QRectF(printable.topLeft() - paper.topLeft(), QSizeF(side, side));
}

// The page holds the quartered picture as a square at `expected` (points) and nothing else.
void ExpectSquareOnPage(const QString& pdf, const QRectF& expected) {
    // A wrong page count is reported and the check goes on, for the first page's position and
    // colours still tell something. Without an image there is nothing to measure, so that ends it.
    EXPECT_EQ(PageCount(pdf), 1);
    const QImage page = Rasterise(pdf);
    ASSERT_FALSE(page.isNull());
    const QRect ink = InkBounds(page);
    SCOPED_TRACE(testing::Message()
                 << "ink at " << ink.x() << "," << ink.y() << " size " << ink.width() << "x"
                 << ink.height() << "; expected " << expected.x() << "," << expected.y() << " side "
                 << expected.width());
    // Rasterising rounds each edge to a whole pixel.
    EXPECT_NEAR(ink.left(), expected.left(), 1.5);
    EXPECT_NEAR(ink.top(), expected.top(), 1.5);
    // QRect's right and bottom are the last pixels inside, so 1 is added to get the edge: pixels
    // 57 to 464 end at 465.
    EXPECT_NEAR(ink.right() + 1, expected.right(), 1.5);
    EXPECT_NEAR(ink.bottom() + 1, expected.bottom(), 1.5);
    // Samples the middle of each quarter, a quarter of the ink's size away from the centre, well
    // clear of the seams where colours may blend. The four together also catch a mirrored or
    // turned picture.
    const QPoint c = ink.center();
    const int dx = ink.width() / 4, dy = ink.height() / 4;
    EXPECT_TRUE(Near(page.pixel(c.x() - dx, c.y() - dy), clRed)) << "top left";
    EXPECT_TRUE(Near(page.pixel(c.x() + dx, c.y() - dy), clBlue)) << "top right";
    EXPECT_TRUE(Near(page.pixel(c.x() - dx, c.y() + dy), clGreen)) << "bottom left";
    EXPECT_TRUE(Near(page.pixel(c.x() + dx, c.y() + dy), clBlack)) << "bottom right";
}

// ---- the square ----

TEST(PrintSquare, SideIsNineTenthsLessOneTenthOfTheShorterSide) {
    struct Case {
        int width, height, side;
    };
    // Nine tenths and one tenth are rounded down separately. For 19 that is 17 - 1 = 16 and for 9
    // it is 8 - 0 = 8, where eight tenths in one step would give 15 and 7. The swapped pairs show
    // that the shorter side counts, whichever it is.
    for (const Case& c : {Case{480, 660, 384}, Case{660, 480, 384},
                          // 437 - 48: one more than 8 * 486 div 10.
                          Case{486, 700, 389}, Case{700, 486, 389}, Case{500, 500, 400},
                          Case{9, 100, 8}, Case{10, 10, 8}, Case{19, 19, 16}, Case{1, 1, 0},
                          Case{0, 50, 0}, Case{9917, 14033, 7934}}) {
        EXPECT_EQ(PrintSquareSide(c.width, c.height), c.side) << c.width << " x " << c.height;
    }
}

// ---- printing through Qt's PDF engine ----

struct Layout {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores, and
    // has to differ between layouts.
    const char* name;
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;
    QMarginsF marginsMm;
};

// GoogleTest finds this through the argument's namespace and shows the name in its messages
// instead of the struct's bytes.
void PrintTo(const Layout& layout, std::ostream* os) {
    *os << layout.name;
}

class PdfPrint : public testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        const Layout& l = GetParam();
        // A layout that was not taken over would leave other margins in force, and the test would
        // no longer cover the case its name gives.
        ASSERT_TRUE(printer.setPageLayout(
            QPageLayout(QPageSize(l.size), l.orientation, l.marginsMm, QPageLayout::Millimeter)));
    }

    // The order of these members matters: pdf is initialised from temp, and the printer, declared
    // last, is destroyed before the folder is removed.
    QTemporaryDir temp;
    QString pdf = temp.filePath(QStringLiteral("page.pdf"));
    QPrinter printer{QPrinter::HighResolution};
};

// For A4Portrait the printable area is 180 x 252 mm, so the side is about 144 mm or 408 points,
// and the corner lies about 56.7 points from the left and 85 from the top. Both are far beyond the
// 1.5 points of tolerance, so a square at the paper's corner would fail.
TEST_P(PdfPrint, PutsTheCanvasStretchedIntoTheSquareAtTheCornerOfThePrintableArea) {
    const QRectF expected = ExpectedSquare(printer);
    // The corner is the printable area's, not the paper's.
    ASSERT_GT(expected.left(), 20);
    ASSERT_GT(expected.top(), 20);
    PrintBitmap(printer, Quarters(60, 30));
    ExpectSquareOnPage(pdf, expected);
}

// A5Landscape leaves 210 - 15 - 25 = 170 mm of width and 148 - 12 - 9 = 127 mm of height. The last
// argument names each test after its layout instead of its index.
INSTANTIATE_TEST_SUITE_P(Layouts, PdfPrint,
                         testing::Values(Layout{"A4Portrait", QPageSize::A4, QPageLayout::Portrait,
                                                QMarginsF(20, 30, 10, 15)},
                                         // The printable height is the shorter side here.
                                         Layout{"A5Landscape", QPageSize::A5,
                                                QPageLayout::Landscape, QMarginsF(15, 12, 25, 9)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PdfPrintFailure, APageThatFailsToDrawLeavesNoJobAndPassesTheErrorOn) {
    QTemporaryDir temp;
    const QString pdf = temp.filePath(QStringLiteral("page.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    try {
        PrintPage(printer, [](QPainter& painter, const QRect& square) {
            // Half the square is painted before the error, so a page that got out unfinished would
            // have something on it.
            painter.fillRect(square.adjusted(0, 0, -square.width() / 2, 0), Qt::red);
            throw std::runtime_error("the page broke");
        });
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the page broke");
    }
    EXPECT_FALSE(QFileInfo::exists(pdf)) << "no job was begun, so nothing is printed";
    EXPECT_NE(printer.printerState(), QPrinter::Active);

    // The printer is still good for the next job.
    PrintBitmap(printer, Quarters(8, 8));
    // The second job goes to the same file name; a single page means that nothing of the failed
    // one came along.
    EXPECT_EQ(PageCount(pdf), 1);
}

// ---- the Print button without a print service ----

TEST(PrintButton, WithoutADefaultPrinterReportsItBeforeAnyDialog) {
    // Holds because the scheduler runs only between PrintService's SetUpTestSuite and
    // TearDownTestSuite. With a default printer present, the click would take another path.
    ASSERT_TRUE(QPrinterInfo::defaultPrinter().isNull())
        << "a print service answers at " << kServiceSocket.toStdString();
    TForm1 form;
    FillQuarters(form.Canvas());
    // Has to exist before the click, since whatever the button opens appears while click() is
    // still running.
    MessageBoxWatch boxes(/*rejectOthers=*/true);
    form.PrintBtn->click();
    EXPECT_EQ(boxes.Texts.join(" | ").toStdString(),
              "There is no default printer currently selected");
    // Fatal on a wrong count, because the next line reads the first icon.
    ASSERT_EQ(boxes.Icons.size(), 1);
    EXPECT_EQ(boxes.Icons[0], QMessageBox::Critical);
    EXPECT_TRUE(boxes.OtherDialogs.isEmpty()) << boxes.OtherDialogs.join(", ").toStdString();
}

// ---- end to end through a print service with a PDF queue ----

// A private CUPS scheduler listening only on a socket in kServiceDir, with one cups-pdf queue
// as its default that writes its PDFs into a folder of ours. The queue's settings file has to
// live in /etc/cups, where the backend looks for it; it is removed again at the end.
class PrintService : public testing::Test {
protected:
    // The process id keeps runs side by side apart, and RemoveLeftovers reads it back from the
    // settings file's name.
    static inline const QString kQueue =
        QStringLiteral("skrivel-test-") + QString::number(getpid());
    // SetUpTestSuite leaves its outcome here for each test's SetUp. A skip reason means that the
    // machine lacks something; a setup error means that the service should have come up and did
    // not. Both are empty when it runs.
    static inline QString skipReason;
    static inline QString setupError;
    // Null until Start creates it. TearDownTestSuite stops and deletes it, also after a start that
    // failed halfway.
    static inline QProcess* cupsd = nullptr;

    static QString OutDir() { return kServiceDir + QStringLiteral("/out"); }
    static QString QueueConf() {
        return QStringLiteral("/etc/cups/cups-pdf-") + kQueue + QStringLiteral(".conf");
    }
    // Takes the first of the two that exists; an empty result makes WhyNot skip the tests.
    static QString Ppd() {
        for (const char* path : {"/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd",
                                 "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd"})
            if (QFileInfo::exists(QString::fromLatin1(path))) return QString::fromLatin1(path);
        return {};
    }

    // Returns the first obstacle found, or an empty string if the service can be started. It
    // changes nothing on the system, so a skipped run leaves no settings file behind.
    static QString WhyNot() {
        if (geteuid() != 0) return QStringLiteral("cupsd and the cups-pdf backend need root");
        if (QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"}).isEmpty())
            return QStringLiteral("cupsd is not installed (Debian package cups)");
        for (const char* tool : {"lpadmin", "lpstat"})
            if (QStandardPaths::findExecutable(tool, {"/usr/sbin", "/usr/bin"}).isEmpty())
                return QStringLiteral("%1 is not installed (cups-client)").arg(tool);
        if (!QFileInfo::exists("/usr/lib/cups/backend/cups-pdf") || Ppd().isEmpty())
            return QStringLiteral("the cups-pdf queue is not installed (printer-driver-cups-pdf)");
        if (!QFileInfo("/etc/cups").isWritable())
            return QStringLiteral("/etc/cups is not writable for the queue's settings");
        return {};
    }

    // Compares byte counts, not characters, since the text is written as UTF-8.
    static bool WriteText(const QString& path, const QString& text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
    }

    // Only the last 4000 bytes, to keep failure messages readable; empty if there is no log yet.
    static QString ErrorLog() {
        QFile log(kServiceDir + QStringLiteral("/log/error_log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(4000))
                                             : QString();
    }

    // What runs of these tests that were killed left behind.
    static void RemoveLeftovers() {
        // Signal 0 tests only whether the process exists. ESRCH alone counts as dead: a process of
        // another user gives EPERM and is kept, as is a name whose tail is no number.
        const auto dead = [](const QString& pid) {
            bool ok = false;
            const int n = pid.toInt(&ok);
            return ok && kill(n, 0) != 0 && errno == ESRCH;
        };
        const QString confPrefix = QStringLiteral("cups-pdf-skrivel-test-");
        // From cups-pdf-skrivel-test-1234.conf, mid() leaves 1234.conf and chopped(5) leaves 1234.
        for (const QString& name : QDir("/etc/cups").entryList({confPrefix + "*.conf"}))
            if (dead(name.mid(confPrefix.size()).chopped(5))) QFile::remove("/etc/cups/" + name);
        const QString dirPrefix = QStringLiteral("skrivel-cups-");
        for (const QString& name : QDir::temp().entryList({dirPrefix + "*"}, QDir::Dirs))
            if (dead(name.mid(dirPrefix.size())))
                QDir(QDir::temp().filePath(name)).removeRecursively();
    }

    // Returns an empty string once the queue is ready and the default, otherwise what went wrong.
    // The order is fixed: folders, settings, scheduler, and then the queue, which lpadmin can add
    // only to a scheduler that answers.
    static QString Start() {
        RemoveLeftovers();
        QDir(kServiceDir).removeRecursively();
        // The filters run as an unprivileged user and must reach the spool.
        for (const char* sub : {"conf/ppd", "spool/tmp", "cache", "state", "log", "out", "client"})
            if (!QDir().mkpath(kServiceDir + "/" + sub)) return "cannot make " + kServiceDir;
        QFile::setPermissions(kServiceDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                               QFileDevice::ExeGroup);
        const QString d = kServiceDir;
        // The chain stops at the first file that cannot be written. All of the scheduler's paths
        // lie under kServiceDir, which keeps it apart from a system-wide one and lets one removal
        // clear them.
        const bool written =
            WriteText(d + "/cupsd.conf", "Listen " + kServiceSocket +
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
                                       d + "/spool/cups-pdf\nLog " + d + "/log\nGrp root\n");
        if (!written) return "cannot write the configuration";

        cupsd = new QProcess();
        cupsd->setProcessChannelMode(QProcess::MergedChannels);
        // Goes with this process, also when it is killed before it can stop the scheduler.
        cupsd->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // With -f the scheduler stays in the foreground, so the QProcess keeps hold of the real
        // process for state(), terminate() and the death signal.
        cupsd->start(QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"}),
                     {"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
        if (!cupsd->waitForStarted(10000)) return "cupsd does not start";
        bool up = false;
        // Started does not yet mean listening, so lpstat is asked up to 200 times with 100 ms
        // between, at least 20 seconds in all. A scheduler that has stopped ends the wait at once,
        // with its output and log.
        for (int i = 0; i < 200 && !up; ++i) {
            if (cupsd->state() != QProcess::Running)
                return "cupsd stopped: " + QString::fromLocal8Bit(cupsd->readAll()) + ErrorLog();
            up = RunTool("lpstat", {"-r"}).output.contains("scheduler is running");
            if (!up) QTest::qWait(100);
        }
        if (!up) return "cupsd does not answer: " + ErrorLog();

        // After -p, -E enables the queue and lets it accept jobs; before it, the same option would
        // ask for encryption. The name in the device URI is the one in QueueConf's file name,
        // which ties the queue to its settings.
        const ToolRun add =
            RunTool("lpadmin", {"-p", kQueue, "-E", "-v", "cups-pdf:/" + kQueue, "-P", Ppd()});
        if (!add.ok) return "lpadmin -p: " + add.output + ErrorLog();
        const ToolRun makeDefault = RunTool("lpadmin", {"-d", kQueue});
        if (!makeDefault.ok) return "lpadmin -d: " + makeDefault.output;
        return {};
    }

    static void SetUpTestSuite() {
        skipReason = WhyNot();
        if (skipReason.isEmpty()) setupError = Start();
    }

    static void TearDownTestSuite() {
        if (cupsd) {
            // Asks first, so the scheduler can end its children in order, and kills it only after
            // 15 seconds.
            cupsd->terminate();
            if (!cupsd->waitForFinished(15000)) {
                cupsd->kill();
                cupsd->waitForFinished(5000);
            }
            delete cupsd;
            cupsd = nullptr;
        }
        // Unless the tests were skipped, Start may have written this file even if it failed later.
        if (skipReason.isEmpty()) QFile::remove(QueueConf());
        QDir(kServiceDir).removeRecursively();
    }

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
    // Without -W all, lpstat lists only unfinished jobs. An error message from lpstat is text too
    // and so counts as pending, which makes the callers wait on.
    static QString PendingJobs() { return RunTool("lpstat", {"-o"}).output.trimmed(); }

    // Absolute paths in the folder's name order, so two calls can be compared as lists or as
    // joined text.
    static QStringList Pdfs() {
        QStringList paths;
        for (const QFileInfo& f : QDir(OutDir()).entryInfoList({"*.pdf"}, QDir::Files))
            paths << f.absoluteFilePath();
        return paths;
    }

    // The finished PDF of a job printed after `before`, waiting for it a bounded while.
    static std::optional<QString> WaitForNewPdf(const QStringList& before) {
        // Waits at least two minutes before giving up. Two or more new files never match, so they
        // end in nullopt as well.
        for (int i = 0; i < 1200; ++i) {
            QStringList added = Pdfs();
            for (const QString& old : before)
                added.removeAll(old);
            // The file can be there while the backend is still writing it; an empty job list shows
            // that it is complete.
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
    // Counts finished jobs too, for a small job could be done before the comparison below.
    const QString jobsBefore = AllJobs();
    const QStringList pdfsBefore = Pdfs();
    MessageBoxWatch boxes;
    bool shown = false;
    // Registered before the click, which does not return until the dialog is closed; that is also
    // why capturing locals by reference works here.
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        if (dialog) {
            shown = true;
            EXPECT_EQ(dialog->printer(), &Printer()) << "the dialog works on the global printer";
            EXPECT_EQ(dialog->printer()->printerName().toStdString(), kQueue.toStdString());
        }
        // Closes whatever came up, even if it is not the print dialog, so that the click returns
        // and the test fails instead of hanging.
        static_cast<QDialog*>(modal)->reject();
    });
    form.PrintBtn->click();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(" | ").toStdString();
    EXPECT_EQ(AllJobs().toStdString(), jobsBefore.toStdString());
    EXPECT_EQ(Pdfs().join(", ").toStdString(), pdfsBefore.join(", ").toStdString());
}

TEST_F(PrintService, PrintsTheSquareOnTheDefaultQueue) {
    TForm1 form;
    FillQuarters(form.Canvas());
    const QStringList pdfsBefore = Pdfs();
    MessageBoxWatch boxes;
    OnNextModal([](QWidget* modal) {
        EXPECT_NE(qobject_cast<QPrintDialog*>(modal), nullptr);
        static_cast<QDialog*>(modal)->accept();
    });
    form.PrintBtn->click();
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(" | ").toStdString();
    // Checked before the long wait: ExpectedSquare below takes its figures from this same global
    // printer, so they fit the page only if the job went to this queue.
    ASSERT_EQ(Printer().outputFormat(), QPrinter::NativeFormat);
    ASSERT_EQ(Printer().printerName().toStdString(), kQueue.toStdString());

    const std::optional<QString> pdf = WaitForNewPdf(pdfsBefore);
    ASSERT_TRUE(pdf) << "no PDF from the queue; jobs: " << AllJobs().toStdString() << "\n"
                     << ErrorLog().toStdString();
    ExpectSquareOnPage(*pdf, ExpectedSquare(Printer()));
}

} // namespace

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TRecoveryKeeper.h"
#include "drawing/TDrawingEngine.h"
#include "output/DrawingFile.h"
#include "raster/TCanvas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ostream>

namespace skrivel {
namespace {

// How long a test waits at most for the writer: far beyond what it needs, never a measure.
constexpr int kPatienceMs = 20000;

// Gives bare names without the folder, so callers join them to it before opening. A folder that
// does not exist gives an empty list.
QStringList Files(const QString& folder, const QString& pattern) {
    return QDir(folder).entryList({pattern}, QDir::Files);
}

// A file that cannot be opened reads as empty, so comparing with the non-empty bytes of a drawing
// then fails the test.
QByteArray Bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders first. A failed ASSERT here leaves only this helper: the calling test
// is marked failed but runs on.
void Put(const QString& file, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The keeper over a drawing of its own, with no window: the test plays the clock, the timers
// (by calling Check and WriteDue itself) and the user.
class Keeper : public ::testing::Test {
protected:
    // The callbacks hold `this` and read the fixture's members at each call, so a test steers a
    // living keeper by changing saved, answer or now. The new keeper is built before the
    // assignment destroys the old one, so a test that plays a second start must reset keeper
    // first.
    void Make(TRecovery::TWriter writer = {}) {
        TRecoveryKeeper::THost host;
        host.Revision = [this] { return engine.Revision(); };
        // A test plays saving by setting saved to the current revision; the next stroke makes the
        // two differ again.
        host.Modified = [this] { return engine.Revision() != saved; };
        host.Snapshot = [this] { return engine.Snapshot(); };
        host.AskRestore = [this](const QString& question) {
            questions << question;
            return answer;
        };
        host.Restore = [this](const TDrawingDocument& document) {
            engine.OpenDocument(document);
            return true;
        };
        host.ShowNotice = [this](const QString& text) { notices << text; };
        host.ShowError = [this](const QString& text) { errors << text; };
        host.RetryMs = [] { return 15000; };
        host.Now = [this] { return now; };
        keeper = std::make_unique<TRecoveryKeeper>(folder(), std::move(host), nullptr,
                                                   std::move(writer));
    }
    // The temporary folder exists from the start but this one inside it does not, which lets a
    // test put a file in its place.
    QString folder() const { return state.filePath(QStringLiteral("skrivel2")); }
    void Stroke(int x) {
        engine.BeginStroke(x, 10);
        engine.AddPoint(x + 50, 90);
        engine.EndStroke();
    }
    // Waits until the writer has reported its last write back to the keeper.
    bool Settled() {
        return QTest::qWaitFor(
            [&] {
                if (!keeper->Files().Idle()) return false;
                // Idle alone is not enough: the report of the finished write may still wait in the
                // event queue, and the tests read its effects straight after this.
                QCoreApplication::processEvents();
                return true;
            },
            kPatienceMs);
    }
    // Needs Make to have run, as keeper is null until then.
    QString OwnFile() { return keeper->Files().OwnFile(); }

    QTemporaryDir state;
    std::shared_ptr<TCanvas> canvas = std::make_shared<TCanvas>(200, 100);
    TDrawingEngine engine{canvas};
    // Read from the engine, so it has to be declared after it; the drawing thus starts out as
    // unmodified.
    std::uint64_t saved = engine.Revision();
    qint64 now = 1'000'000;
    TRecoveryKeeper::TOfferAnswer answer = TRecoveryKeeper::TOfferAnswer::Restore;
    QStringList questions, notices, errors;
    // Declared last, so destroyed first: the engine, the lists and the temporary folder its
    // callbacks use are still there when it goes.
    std::unique_ptr<TRecoveryKeeper> keeper;
};

TEST_F(Keeper, WritesAfterAChangeOnlyOnceTheDelayEndsAndRemovesTheFileOnceSaved) {
    engine.CanvasResized(200, 100);
    // Taken after the resize, so that whatever the resize does to the revision does not count as a
    // change to keep.
    saved = engine.Revision();
    Make();
    keeper->Check();
    EXPECT_FALSE(keeper->WriteScheduled()) << "nothing to keep in a fresh drawing";

    Stroke(10);
    keeper->Check();
    EXPECT_TRUE(keeper->WriteScheduled()) << "a change starts the delay";
    EXPECT_FALSE(QFile::exists(OwnFile())) << "nothing written before the delay ends";
    keeper->WriteDue();
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(QFile::exists(OwnFile()));
    EXPECT_EQ(LoadDrawingFromFile(OwnFile()).Strokes.size(), 1u);

    // The drawing still counts as modified here, since saved has not moved; only the keeper's own
    // record of what it wrote can hold back a second write.
    keeper->Check();
    EXPECT_FALSE(keeper->WriteScheduled()) << "the revision written is not written again";
    Stroke(60);
    keeper->Check();
    ASSERT_TRUE(keeper->WriteScheduled());
    keeper->WriteDue();
    ASSERT_TRUE(Settled());
    // Each write holds the whole drawing, so the second file has both strokes and not just the new
    // one.
    EXPECT_EQ(LoadDrawingFromFile(OwnFile()).Strokes.size(), 2u);

    saved = engine.Revision();
    // The file is checked right after this call with no wait between, so the removal has to happen
    // within Check.
    keeper->Check();
    EXPECT_FALSE(QFile::exists(OwnFile())) << "a saved drawing leaves nothing to recover";
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(Keeper, AFailedWriteIsSaidOnceAndTriedAgainOnlyAfterTheRetryTime) {
    engine.CanvasResized(200, 100);
    saved = engine.Revision();
    // A file where the state folder should be.
    Put(folder(), "x");
    Make();
    Stroke(10);
    keeper->Check();
    keeper->WriteDue();
    ASSERT_TRUE(Settled());
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Recovery after a crash is off for now: ")))
        << notices[0].toStdString();

    // The write failed with the clock at 1,000,000. At 1,014,999 nothing may be scheduled; one
    // more millisecond makes 1,015,000, where the retry is due.
    now += 15000 - 1;
    keeper->Check();
    EXPECT_FALSE(keeper->WriteScheduled()) << "not before the retry time";
    now += 1;
    keeper->Check();
    ASSERT_TRUE(keeper->WriteScheduled()) << "at the retry time, though nothing changed since";
    keeper->WriteDue();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(notices.size(), 1) << "said once until a write succeeds";

    QFile::remove(folder());
    // The second failure came at 1,015,000, so the wait counts from there and ends at 1,030,000.
    now += 15000;
    keeper->Check();
    keeper->WriteDue();
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(QFile::exists(OwnFile())) << "back on once the folder can be made";
}

// Whether another process would find the lock beside a recovery file taken.
bool LockIsHeld(const QString& lockFile) {
    const QByteArray name = QFile::encodeName(lockFile);
    // flock locks belong to the open file description, so this fresh open competes with the
    // keeper's lock even inside one process. Without O_CREAT a missing lock file is not made by
    // looking for it, and counts as not held.
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    // LOCK_NB makes a taken lock fail at once instead of blocking. errno is read before close can
    // change it, and closing drops the lock if this call got it.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

TEST_F(Keeper, TheLockIsHeldBeforeTheFileIsWrittenAndRenamedIntoPlace) {
    engine.CanvasResized(200, 100);
    saved = engine.Revision();
    // The folder is there already, so nothing but the order puts the lock in place in time.
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Atomic, so that the writer may set them from another thread than the test's.
    std::atomic<int> writes = 0;
    std::atomic<bool> lockedBefore = true, lockedAfter = true, absentBefore = true;
    Make([&](const QString& file, const TDrawingDocument& document) {
        // Swaps the ending: "a.skrivel" loses 8 characters and becomes "a.lock".
        const QString lock = file.chopped(QStringLiteral(".skrivel").size()) + ".lock";
        if (!LockIsHeld(lock)) lockedBefore = false;
        // Asked for the first write only, since the second replaces a file that is already there.
        if (writes == 0 && QFile::exists(file)) absentBefore = false;
        SaveDrawingToFile(file, document);
        if (!LockIsHeld(lock)) lockedAfter = false;
        ++writes;
    });
    for (int x : {10, 60}) {
        Stroke(x);
        keeper->Check();
        keeper->WriteDue();
        // Settling in each round keeps the two strokes from ending up in a single write, which the
        // count of 2 below relies on.
        ASSERT_TRUE(Settled());
    }
    EXPECT_EQ(writes, 2);
    EXPECT_TRUE(lockedBefore) << "a file nobody holds the lock of is another start's to claim";
    EXPECT_TRUE(lockedAfter);
    EXPECT_TRUE(absentBefore);
    EXPECT_EQ(LoadDrawingFromFile(OwnFile()).Strokes.size(), 2u);

    // Meanwhile another start finds the file, and leaves it to its living owner.
    TRecovery other(folder());
    EXPECT_TRUE(other.ClaimLeftOver().isEmpty());
}

// ---- what a crashed run left ----

QByteArray LeftOverBytes() {
    auto canvas = std::make_shared<TCanvas>(300, 200);
    TDrawingEngine engine(canvas);
    engine.CanvasResized(300, 200);
    engine.BeginStroke(10, 10);
    engine.AddPoint(200, 150);
    engine.EndStroke();
    return EncodeDrawing(engine);
}

struct LeftOverCase {
    const char* name;
    // A function rather than the bytes, so that the drawing is encoded when the test runs and not
    // while the static table is set up.
    QByteArray (*bytes)();
    TRecoveryKeeper::TOfferAnswer answer;
    bool restored;
    // Where the file is afterwards: still offered, kept aside, or gone.
    enum { Offered, Aside, Gone } file;
    // Looked at only in the Aside cases; the others expect no error at all.
    const char* message;
};

// GoogleTest finds this by its name and prints the case's name instead of its raw bytes.
void PrintTo(const LeftOverCase& c, std::ostream* os) {
    *os << c.name;
}

using A = TRecoveryKeeper::TOfferAnswer;
// A restored file stays on offer: the drawing it brought back has not been saved yet, so a second
// crash must not lose it.
const LeftOverCase kLeftOverCases[] = {
    {"RestoreBringsItBack", LeftOverBytes, A::Restore, true, LeftOverCase::Offered, ""},
    {"DiscardRemovesIt", LeftOverBytes, A::Discard, false, LeftOverCase::Gone, ""},
    {"UndecidedKeepsItForTheNextStart", LeftOverBytes, A::Undecided, false, LeftOverCase::Offered,
     ""},
    {"ADamagedFileIsKeptAside",
     [] {
         QByteArray b = LeftOverBytes();
         // XOR with 0x55 flips four bits, so the byte changes whatever it was, while the length
         // stays the same.
         b[b.size() / 2] = char(b[b.size() / 2] ^ 0x55);
         return b;
     },
     A::Restore, false, LeftOverCase::Aside, "the file is damaged"},
    {"AFileOfANewerVersionIsKeptAside",
     [] {
         QByteArray b = LeftOverBytes();
         b[12] = 3; // the version, little-endian
         return b;
     },
     A::Restore, false, LeftOverCase::Aside, "it was made by a newer version of the program"},
};

class KeeperLeftOver : public Keeper, public ::testing::WithParamInterface<LeftOverCase> {};

TEST_P(KeeperLeftOver, IsOfferedAndTheAnswerDecidesWhatBecomesOfIt) {
    const LeftOverCase& c = GetParam();
    const QString leftOver = QDir(folder()).filePath(QStringLiteral("recovery-999998-1.skrivel"));
    const QByteArray bytes = c.bytes();
    Put(leftOver, bytes);
    // Set before Offer, which gets the answer while it runs.
    answer = c.answer;
    Make();
    keeper->Offer();
    // Asked once in every case, even for a file that turns out to be unreadable.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].toStdString(),
              "Restore the drawing that was not saved when the program last ended?");
    EXPECT_EQ(engine.StrokeCount(), c.restored ? 1 : 0);

    const QStringList aside = Files(folder(), QStringLiteral("unreadable-*.skrivel"));
    if (c.file == LeftOverCase::Aside) {
        ASSERT_EQ(aside.size(), 1) << "never deleted";
        const QString kept = QDir(folder()).filePath(aside[0]);
        EXPECT_TRUE(aside[0].startsWith(QStringLiteral("unreadable-recovery-999998-1-")))
            << aside[0].toStdString();
        EXPECT_EQ(Bytes(kept), bytes) << "kept as it was";
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot open drawing ")))
            << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QLatin1String(c.message))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(kept)) << "the message says where it is";
        EXPECT_FALSE(QFile::exists(leftOver));
        // Chopping the 8 characters of ".skrivel" gives recovery-999998-1.lock, which must not
        // stay behind once its file has moved.
        EXPECT_FALSE(QFile::exists(leftOver.chopped(8) + ".lock"));
    } else {
        EXPECT_TRUE(aside.isEmpty());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
        EXPECT_EQ(QFile::exists(leftOver), c.file == LeftOverCase::Offered);
    }

    // The next start, once this one has ended.
    keeper.reset();
    // Emptied so that the count below is of the second start's questions alone.
    questions.clear();
    Make();
    keeper->Offer();
    EXPECT_EQ(questions.size(), c.file == LeftOverCase::Offered ? 1 : 0)
        << "offered again only while it is still a recovery file";
    if (c.file == LeftOverCase::Aside) {
        // The same names as before: a later start neither removes the kept file nor sets aside
        // another.
        EXPECT_EQ(Files(folder(), QStringLiteral("unreadable-*.skrivel")), aside);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeeperLeftOver, ::testing::ValuesIn(kLeftOverCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"
#include "app/TPatternPage.h"
#include "drawing/TPatternGroup.h"
#include "drawing/TStrokeTimes.h"
#include "output/DrawingFile.h"
#include "output/TRecovery.h"
#include "testkit/core/ChildOutput.h"
#include "testkit/window/TModalWatch.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace skrivel {
namespace {

// How long a test waits at most for the writer: far beyond what it needs, never a measure.
constexpr int kPatienceMs = 20000;

// The pattern and QDir::Files leave out the lock files and any folders. A folder that does not
// exist gives an empty list, so this also works before anything was written.
QStringList RecoveryFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("recovery-*.skrivel")}, QDir::Files);
}

// Strokes as plain values, to compare a file with a window.
std::vector<std::vector<std::pair<double, double>>> Points(const TDrawingDocument& doc) {
    std::vector<std::vector<std::pair<double, double>>> strokes;
    for (const TStrokeRecord& s : doc.Strokes) {
        // The reference to the new inner vector holds only until the next emplace_back on strokes,
        // which comes after its points are filled in.
        auto& points = strokes.emplace_back();
        for (const TOffset& p : s.Points)
            points.emplace_back(p.X, p.Y);
    }
    return strokes;
}

// A drawing a process that is gone left behind: two strokes and settings of its own.
TDrawingDocument LeftOverDrawing() {
    auto canvas = std::make_shared<TCanvas>(300, 200);
    TDrawingEngine engine(canvas);
    engine.CanvasResized(300, 200);
    TDrawSettings settings;
    // Settings are stored with the drawing; RecoveryOffer compares them with those of the window
    // after a restore.
    settings.Pen = {clGreen, 5, clYellow};
    settings.Rotation = {40, 3, true};
    settings.Guides.ShowMirrors = true;
    engine.SetSettings(settings);
    engine.BeginStroke(10, 10);
    engine.AddPoint(200, 150);
    engine.EndStroke();
    engine.BeginStroke(50, 180);
    engine.AddPoint(60, 20);
    engine.AddPoint(250, 30);
    engine.EndStroke();
    return engine.Document();
}

class Recovery : public ::testing::Test {
protected:
    // A window keeping its drawing in the test's own state folder; shown when `show`.
    void Open(bool show = true) {
        form = std::make_unique<TWindowFixture>();
        form->Form().EnableRecovery(folder());
        form->Form().RecoveryRetryMs = 0;
        if (show) {
            ASSERT_TRUE(form->Show());
            TWindowFixture::Settle();
        }
    }
    QString folder() const { return state.filePath(QStringLiteral("skrivel2")); }
    QString OwnFile() { return (*form)->Recovery()->OwnFile(); }
    // Waits until the window has written what it shows now.
    bool WaitWritten() {
        const auto revision = (*form)->Engine().Revision();
        return QTest::qWaitFor(
            [&] {
                if (!QFile::exists(OwnFile())) return false;
                try {
                    return Points(LoadDrawingFromFile(OwnFile())) ==
                               Points((*form)->Engine().Document()) &&
                           (*form)->Engine().Revision() == revision;
                } catch (const EDrawingFileError&) {
                    return false;
                }
            },
            kPatienceMs);
    }
    void LeaveFile(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(folder());
        QFile file(QDir(folder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void CrashAndRestore(const std::function<bool(const TDrawingDocument&)>& written);

    // Declared before the window so that it is destroyed after it: the folder must outlive the
    // window that writes into it.
    QTemporaryDir state;
    std::unique_ptr<TWindowFixture> form;
};

TEST_F(Recovery, TheDrawingIsWrittenAfterEachChangeAndACleanCloseRemovesIt) {
    Open();
    EXPECT_TRUE(RecoveryFiles(folder()).isEmpty()) << "nothing written for a fresh window";
    form->Drag({{40, 40}, {120, 60}, {150, 140}});
    ASSERT_TRUE(WaitWritten());
    form->Drag({{60, 200}, {200, 180}});
    ASSERT_TRUE(WaitWritten()) << "a second stroke";
    // WaitWritten needs the file to exist, so after Clear the file has to stay and follow the
    // document rather than disappear.
    QTest::mouseClick((*form)->ResetBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitWritten()) << "Clear";
    QTest::mouseClick((*form)->UndoBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitWritten()) << "Undo";
    // Four changes were written, and still there is one file: a window keeps to one name.
    EXPECT_EQ(RecoveryFiles(folder()).size(), 1);

    TModalWatch watch;
    // The answer is queued before the close, because the question is modal and close() would not
    // return until somebody answers it.
    watch.Next([](QWidget* modal) {
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Discard)->click();
    });
    (*form)->close();
    TWindowFixture::Settle();
    EXPECT_TRUE(RecoveryFiles(folder()).isEmpty());
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Unsaved drawings are the user's alone, whatever the umask, and a folder an older version
// made readable to all is tightened; the lock files too.
struct TPrivacyCase {
    const char* Name;
    mode_t Umask;
    mode_t FolderBefore; // 0: no folder yet
    mode_t OldFile;      // 0: no recovery file of this process's before
};

void PrintTo(const TPrivacyCase& c, std::ostream* os) {
    *os << c.Name;
}

class RecoveryPrivacy : public Recovery, public ::testing::WithParamInterface<TPrivacyCase> {};

TEST_P(RecoveryPrivacy, TheFolderIs0700AndItsFiles0600) {
    const TPrivacyCase& c = GetParam();
    if (c.FolderBefore) {
        ASSERT_TRUE(QDir().mkpath(folder()));
        ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), c.FolderBefore), 0);
    }
    const mode_t umask = ::umask(c.Umask);
    Open();
    if (c.OldFile) {
        LeaveFile(QFileInfo(OwnFile()).fileName(), "an older file of the same name");
        ASSERT_EQ(::chmod(QFile::encodeName(OwnFile()).constData(), c.OldFile), 0);
    }
    form->Drag({{40, 40}, {120, 60}, {150, 140}});
    const bool written = WaitWritten();
    ::umask(umask);
    ASSERT_TRUE(written);
    EXPECT_EQ(ModeOf(folder()), 0700u);
    const QStringList files = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files.size(), 2) << files.join(' ').toStdString(); // the drawing and its lock
    for (const QString& file : files)
        EXPECT_EQ(ModeOf(QDir(folder()).filePath(file)), 0600u) << file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryPrivacy,
    ::testing::Values(TPrivacyCase{"UsualUmask", 022, 0, 0}, TPrivacyCase{"NoUmask", 0, 0, 0},
                      TPrivacyCase{"FolderOpenToAll", 022, 0755, 0},
                      TPrivacyCase{"FolderWritableByAll", 0, 0777, 0},
                      TPrivacyCase{"ReplacesAFileReadableByAll", 022, 0, 0644}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Recovery, TheSessionEndingKeepsTheFileUnlessTheQuestionWasAnswered) {
    Open();
    form->Drag({{40, 40}, {120, 60}});
    ASSERT_TRUE(WaitWritten());
    // With unsaved strokes and no right to ask, the session may still end; the drawing survives in
    // the recovery file, which the next check looks for.
    EXPECT_TRUE((*form)->SessionEnding(/*mayAsk=*/false));
    EXPECT_EQ(RecoveryFiles(folder()).size(), 1) << "not asked: kept for the next start";
    TModalWatch watch;
    watch.Next([](QWidget* modal) {
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Discard)->click();
    });
    // The same window is asked a second time, now with a question. Discard is a decision by the
    // user, so the file has to go.
    EXPECT_TRUE((*form)->SessionEnding(/*mayAsk=*/true));
    EXPECT_TRUE(RecoveryFiles(folder()).isEmpty());
}

TEST_F(Recovery, TwoWindowsKeepFilesOfTheirOwnAndALiveOnesFileIsNotOffered) {
    Open();
    form->Drag({{40, 40}, {120, 60}});
    ASSERT_TRUE(WaitWritten());
    // Moving the fixture out keeps the first window running. Open assigns to form, which would
    // otherwise destroy the first window and end its hold on its file.
    auto first = std::move(form);
    TModalWatch watch(/*rejectOthers=*/true);
    Open();
    EXPECT_TRUE(watch.Texts.isEmpty()) << "the first window is alive: its file is not offered";
    form->Drag({{10, 10}, {20, 200}, {30, 40}});
    ASSERT_TRUE(WaitWritten());
    EXPECT_EQ(RecoveryFiles(folder()).size(), 2);
    // The first window's file must still hold its own strokes after the second window has written,
    // so the two do not share a name.
    EXPECT_EQ(Points(LoadDrawingFromFile((*first)->Recovery()->OwnFile())),
              Points((*first)->Engine().Document()));
}

struct OfferCase {
    const char* name;
    QMessageBox::StandardButton answer;
    bool restored;
};

// GoogleTest finds this by argument lookup and prints the name of the case instead of the raw
// bytes of the struct.
void PrintTo(const OfferCase& c, std::ostream* os) {
    *os << c.name;
}

// Waits until the recovery file holds what `written` looks for, closes the window as a crash
// would leave it (the file left behind), and opens a new one that restores it.
void Recovery::CrashAndRestore(const std::function<bool(const TDrawingDocument&)>& written) {
    ASSERT_TRUE(WaitWritten());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            try {
                return written(LoadDrawingFromFile(OwnFile()));
            } catch (const EDrawingFileError&) {
                return false;
            }
        },
        kPatienceMs));
    QFile own(OwnFile());
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    const QByteArray left = own.readAll();
    own.close();
    {
        TModalWatch watch;
        watch.Next([](QWidget* modal) {
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Discard)->click();
        });
        (*form)->close();
        TWindowFixture::Settle();
    }
    // What a crashed run leaves behind.
    LeaveFile(QStringLiteral("recovery-999999-1.skrivel"), left);
    TModalWatch watch;
    watch.Next([](QWidget* modal) {
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
    });
    Open();
    TWindowFixture::Settle();
}

// A drawing under a pattern about a moved centre comes back from a crash with both: the
// settings as they were and the picture a rebuild gives.
TEST_F(Recovery, RestoreBringsBackThePatternAndTheCentre) {
    Open();
    TPatternPage& page = *(*form)->PatternPage;
    page.GroupBox->setCurrentIndex(int(TPatternGroupId::P31m));
    page.SizeUD->setValue(70);
    QTest::mouseClick(page.ActivateCheck, Qt::LeftButton);
    (*form)->CentreXUD->setValue(120);
    (*form)->CentreYUD->setValue(90);
    form->Drag({{40, 40}, {120, 60}, {150, 140}});
    const QImage drawn = form->Picture();
    const TPatternSettings pattern = (*form)->Engine().Settings().Pattern;
    ASSERT_NO_FATAL_FAILURE(CrashAndRestore([](const TDrawingDocument& written) {
        return written.Strokes.size() == 1 && written.Settings.Pattern.Active;
    }));
    ASSERT_EQ((*form)->Engine().StrokeCount(), 1);
    EXPECT_EQ((*form)->Engine().Settings().Pattern, pattern);
    EXPECT_TRUE((*form)->PatternPage->ActivateCheck->isChecked());
    EXPECT_EQ((*form)->Engine().SymmetryCentre(), QPoint(120, 90));
    EXPECT_EQ(form->Picture(), drawn);
    QTest::mouseClick((*form)->RefreshBtn, Qt::LeftButton);
    EXPECT_EQ(form->Picture(), drawn);
}

// Kept as drawn, a crash and Restore bring back the fills and each stroke's own settings: a
// redraw after it is the picture as it was drawn, though the settings of now differ.
TEST_F(Recovery, RestoreBringsBackTheFillsAndTheStrokesAsDrawn) {
    Open();
    (*form)->KeepCheck->click();
    (*form)->RotateCheck->click();
    form->Drag({{40, 40}, {120, 60}, {150, 140}});
    (*form)->RotateCheck->click();
    form->Drag({{200, 40}, {210, 200}});
    form->Click(Qt::RightButton, {3, 3});
    (*form)->KaleidoscopeCheck->click();
    const QImage drawn = form->Picture();
    ASSERT_EQ((*form)->Engine().FillsShown(), 1);
    const TDrawingDocument made = (*form)->Engine().Document();
    ASSERT_TRUE(HasDrawingTimes(made));
    ASSERT_NO_FATAL_FAILURE(
        CrashAndRestore([](const TDrawingDocument& written) { return written.Fills.size() == 1; }));
    ASSERT_EQ((*form)->Engine().StrokeCount(), 2);
    EXPECT_EQ((*form)->Engine().FillsShown(), 1);
    EXPECT_TRUE((*form)->KeepCheck->isChecked());
    EXPECT_EQ(form->Picture(), drawn);
    QTest::mouseClick((*form)->RefreshBtn, Qt::LeftButton);
    EXPECT_EQ(form->Picture(), drawn) << "each stroke redrawn with its own settings, the fill too";
    // When each piece was made, for a replay of the making.
    const TDrawingDocument restored = (*form)->Engine().Document();
    ASSERT_TRUE(HasDrawingTimes(restored));
    for (std::size_t i = 0; i < made.Strokes.size(); ++i)
        EXPECT_EQ(restored.Strokes[i].Times, made.Strokes[i].Times) << "stroke " << i;
    EXPECT_EQ(restored.Fills[0].Ms, made.Fills[0].Ms);
}

// Takes WithParamInterface rather than TestWithParam, because Recovery already brings in
// ::testing::Test and a second copy of that base would be ambiguous.
class RecoveryOffer : public Recovery, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(RecoveryOffer, ALeftOverDrawingIsOfferedAtStart) {
    const TDrawingDocument left = LeftOverDrawing();
    // No lock file goes with this one, so nobody holds it and it counts as left over.
    // AFileWhoseOwnerIsAliveIsNotOffered shows the opposite case.
    LeaveFile(QStringLiteral("recovery-999999-1.skrivel"), EncodeDrawing(left));
    TModalWatch watch(/*rejectOthers=*/true);
    QStringList questions;
    QString defaultButton;
    // The texts are gathered here and checked after Open, since an ASSERT inside the callback
    // leaves only the callback. Without the click the modal box would stay open.
    watch.Next([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        questions << box->text();
        defaultButton = box->defaultButton()->text();
        box->button(GetParam().answer)->click();
    });
    Open();
    TWindowFixture::Settle();
    // Has to be an ASSERT, as the next check reads questions[0].
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].toStdString(),
              "Restore the drawing that was not saved when the program last ended?");
    EXPECT_EQ(defaultButton.toStdString(), "Restore");
    if (GetParam().restored) {
        // Scaled to this canvas, as a drawing file opens.
        TDrawingEngine reference(
            std::make_shared<TCanvas>((*form)->Canvas().Width(), (*form)->Canvas().Height()));
        reference.CanvasResized((*form)->Canvas().Width(), (*form)->Canvas().Height());
        // The expected points come from opening the same document in a second engine of the same
        // canvas size, so restoring is held against opening and not against fixed numbers.
        reference.OpenDocument(left);
        EXPECT_EQ(Points((*form)->Engine().Document()), Points(reference.Document()));
        EXPECT_EQ((*form)->Engine().Settings(), left.Settings);
        EXPECT_EQ((*form)->CurrentSettings(), left.Settings) << "the controls show them";
        // A restored drawing is still unsaved, so the window has to ask about it on closing.
        EXPECT_TRUE((*form)->Modified());
        ASSERT_TRUE(WaitWritten());
        // For a while two files may lie there, the left-over one and the window's own. WaitWritten
        // has shown that the window's own exists, so a count of one means the other is gone.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return RecoveryFiles(folder()).size() == 1; }, kPatienceMs))
            << "the left-over file goes once the drawing is in this window's own";
    } else {
        EXPECT_EQ((*form)->Engine().StrokeCount(), 0);
        EXPECT_TRUE(RecoveryFiles(folder()).isEmpty());
    }
    EXPECT_TRUE(watch.OtherDialogs.isEmpty());
}

// The name of the case becomes the end of the test's name, as in
// Answers/RecoveryOffer.ALeftOverDrawingIsOfferedAtStart/DiscardRemovesIt, so it may hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Answers, RecoveryOffer,
                         ::testing::Values(OfferCase{"RestoreBringsItBack", QMessageBox::Yes, true},
                                           OfferCase{"DiscardRemovesIt", QMessageBox::Discard,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A restore that shows its progress and is cancelled opens nothing, and the file stays for a
// later start, also once this window has written a drawing of its own.
TEST_F(Recovery, ACancelledRestoreKeepsTheLeftOverFile) {
    LeaveFile(QStringLiteral("recovery-999995-1.skrivel"), EncodeDrawing(LeftOverDrawing()));
    const QString leftOver = QDir(folder()).filePath(QStringLiteral("recovery-999995-1.skrivel"));
    TModalWatch watch;
    watch.Next([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Yes)->click();
    });
    bool progressShown = false;
    watch.Next([&](QWidget* modal) {
        auto* dialog = qobject_cast<QProgressDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "a progress dialog opens";
        progressShown = true;
        dialog->findChild<QPushButton*>()->click();
    });
    Open(/*show=*/false);
    (*form)->OpenProgressSeconds = 0;
    ASSERT_TRUE(form->Show());
    TWindowFixture::Settle();
    ASSERT_TRUE(progressShown);
    EXPECT_EQ((*form)->Engine().StrokeCount(), 0);
    EXPECT_FALSE((*form)->Modified());
    form->Drag({{40, 40}, {120, 60}});
    ASSERT_TRUE(WaitWritten());
    EXPECT_TRUE(QFile::exists(leftOver));
    EXPECT_EQ(RecoveryFiles(folder()).size(), 2);
}

// `skrivel2 FILE` after a crash: the left-over drawing is asked about first, and a restored
// one is asked about again, as any unsaved drawing, before the file replaces it.
struct OfferWithFileCase {
    const char* name;
    QMessageBox::StandardButton restore;
    QMessageBox::StandardButton keep; // NoButton: no second question expected
    bool fileShown;
};

void PrintTo(const OfferWithFileCase& c, std::ostream* os) {
    *os << c.name;
}

class RecoveryOfferWithFile : public Recovery,
                              public ::testing::WithParamInterface<OfferWithFileCase> {};

TEST_P(RecoveryOfferWithFile, TheLeftOverDrawingIsSettledBeforeTheFileOpens) {
    const TDrawingDocument left = LeftOverDrawing();
    LeaveFile(QStringLiteral("recovery-999996-1.skrivel"), EncodeDrawing(left));
    // One stroke, so that it is told apart from the left-over drawing's two.
    TDrawingDocument named = left;
    named.Strokes.resize(1);
    const QString file = state.filePath(QStringLiteral("named.skrivel"));
    SaveDrawingToFile(file, named);

    TModalWatch watch(/*rejectOthers=*/true);
    QStringList questions;
    const auto answer = [&](QMessageBox::StandardButton button) {
        watch.Next([&, button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            questions << box->text();
            box->button(button)->click();
        });
    };
    answer(GetParam().restore);
    if (GetParam().keep != QMessageBox::NoButton) answer(GetParam().keep);
    Open(/*show=*/false);
    (*form)->OpenWhenStartedUp(file);
    ASSERT_TRUE(form->Show());
    const int expected = GetParam().fileShown ? 1 : 2;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            TWindowFixture::Settle();
            return questions.size() == (GetParam().keep == QMessageBox::NoButton ? 1 : 2) &&
                   (*form)->Engine().StrokeCount() == expected;
        },
        kPatienceMs))
        << questions.join(" | ").toStdString();
    EXPECT_EQ(questions[0].toStdString(),
              "Restore the drawing that was not saved when the program last ended?");
    if (questions.size() > 1) {
        EXPECT_EQ(questions[1].toStdString(),
                  "Save changes to the new drawing before opening another drawing?");
    }
    TWindowFixture::Settle();
    EXPECT_EQ((*form)->Engine().StrokeCount(), expected) << "nothing comes after the answers";
    EXPECT_EQ((*form)->Modified(), !GetParam().fileShown);
    EXPECT_TRUE(watch.OtherDialogs.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RecoveryOfferWithFile,
    ::testing::Values(OfferWithFileCase{"DiscardThenTheFile", QMessageBox::Discard,
                                        QMessageBox::NoButton, true},
                      OfferWithFileCase{"RestoreThenDiscardItForTheFile", QMessageBox::Yes,
                                        QMessageBox::Discard, true},
                      OfferWithFileCase{"RestoreThenCancelKeepsTheRestored", QMessageBox::Yes,
                                        QMessageBox::Cancel, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recovery, ADamagedFileGetsTheReadersMessageAndTheProgramStartsEmpty) {
    QByteArray bytes = EncodeDrawing(LeftOverDrawing());
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
    LeaveFile(QStringLiteral("recovery-999998-1.skrivel"), bytes);
    TModalWatch watch; // Restore, then OK on the message
    Open();
    TWindowFixture::Settle();
    ASSERT_EQ(watch.Texts.size(), 2) << watch.Texts.join(" | ").toStdString();
    EXPECT_TRUE(watch.Texts[1].startsWith(QStringLiteral("Cannot open drawing ")))
        << watch.Texts[1].toStdString();
    EXPECT_EQ((*form)->Engine().StrokeCount(), 0);
    EXPECT_TRUE(RecoveryFiles(folder()).isEmpty());
    // Kept aside, not deleted, and the message says where.
    const QStringList aside =
        QDir(folder()).entryList({QStringLiteral("unreadable-*.skrivel")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFile(QDir(folder()).filePath(aside[0])).size(), bytes.size());
    EXPECT_TRUE(watch.Texts[1].contains(QDir(folder()).filePath(aside[0])))
        << watch.Texts[1].toStdString();
}

TEST_F(Recovery, AFileWhoseOwnerIsAliveIsNotOffered) {
    LeaveFile(QStringLiteral("recovery-999997-1.skrivel"), EncodeDrawing(LeftOverDrawing()));
    const QByteArray lock =
        QFile::encodeName(QDir(folder()).filePath(QStringLiteral("recovery-999997-1.lock")));
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT, 0600);
    // A flock lock belongs to the open file description, so it also shuts out a second open in
    // this same process. That lets the test play the live owner without a child. LOCK_NB fails at
    // once instead of hanging.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    TModalWatch watch(/*rejectOthers=*/true);
    Open();
    TWindowFixture::Settle();
    EXPECT_TRUE(watch.Texts.isEmpty());
    // The file must be neither offered nor removed, as its owner still needs it.
    EXPECT_EQ(RecoveryFiles(folder()).size(), 1);
    ::close(fd);
}

// ---- the state folder failing ----

TEST_F(Recovery, AFolderThatCannotBeMadeTurnsRecoveryOffOnceAndItComesBackLater) {
    // A file where the state folder should be.
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Open();
    form->Drag({{40, 40}, {120, 60}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(*form)->RecoveryNotice.isEmpty(); }, kPatienceMs));
    EXPECT_EQ((*form)->RecoveryNotice.toStdString(),
              "Recovery after a crash is off for now: Cannot create folder " +
                  folder().toStdString());
    (*form)->RecoveryNotice.clear();
    form->Drag({{60, 40}, {120, 90}});
    // A fixed wait, because the absence of a second notice cannot be polled for.
    QTest::qWait(3000); // the writer tries again meanwhile and fails again
    EXPECT_TRUE((*form)->RecoveryNotice.isEmpty()) << "said once";

    // With the blocking file gone the folder can be made, and the next stroke gives the writer
    // something to write.
    ASSERT_TRUE(QFile::remove(folder()));
    form->Drag({{70, 40}, {120, 99}});
    ASSERT_TRUE(WaitWritten()) << "tried again later, and now it works";
}

// Writes for recovery in a child process, as an ordinary user even when the tests run as root
// (root is not stopped by permission bits), optionally with a limit on the size of files so
// that writing fails part-way as on a full disk. The child first writes a drawing of one short
// stroke, then one of many points; returns what each write reported ("ok" or the failure), a
// line each.
std::string WriteInChild(const QString& folder, rlim_t fileSizeLimit) {
    return RunInChild(
        [&] {
            std::string result;
            auto canvas = std::make_shared<TCanvas>(200, 200);
            TDrawingEngine engine(canvas);
            engine.CanvasResized(200, 200);
            // Built inside the child, so that the folder is made and written with the child's
            // rights and limit.
            TRecovery recovery(folder);
            for (const int points : {2, 20'000}) {
                engine.BeginStroke(10, 10);
                // BeginStroke gives the first point, so the loop starts at 1: one AddPoint for 2,
                // 19,999 for 20'000. The remainders keep the points within 10 to 109 across and 10
                // to 86 down, inside the canvas.
                for (int i = 1; i < points; ++i)
                    engine.AddPoint(10 + i % 100, 10 + i % 77);
                engine.EndStroke();
                // The second snapshot holds both strokes, which is why a case where both writes
                // succeed keeps two.
                recovery.Write(engine.Snapshot());
                // Writing goes on in the background; without this wait LastFailure could be read
                // before the write has ended.
                recovery.WaitIdle();
                const QString failure = recovery.LastFailure();
                result += (failure.isEmpty() ? QStringLiteral("ok") : failure).toStdString();
                result += '\n';
            }
            // The path goes last and without a line end, so the caller can split it off at the
            // last line break.
            result += recovery.OwnFile().toStdString();
            return result;
        },
        fileSizeLimit);
}

struct FolderCase {
    const char* name;
    // Makes the case in `base` (open to everybody); returns the state folder to use.
    std::function<QString(const QString& base)> arrange;
    // In bytes; 0 means no limit, as the cases that report two successful writes show.
    rlim_t fileSizeLimit;
    // What the two writes report, %s standing for the state folder.
    const char* reports;
    // Strokes the file holds afterwards; -1 for no file.
    int strokesKept;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

const FolderCase kFolderCases[] = {
    {"AMissingFolderIsMade",
     [](const QString& base) { return base + QStringLiteral("/state/skrivel2"); }, 0, "ok\nok", 2},
    {"AFileInThePlaceOfTheFolder",
     [](const QString& base) {
         // Opening the temporary QFile creates an empty file, and its destructor closes it at the
         // end of the statement.
         QFile(base + QStringLiteral("/skrivel2")).open(QIODevice::WriteOnly);
         return base + QStringLiteral("/skrivel2");
     },
     0, "Cannot create folder %s\nCannot create folder %s", -1},
    {"AFolderWithoutWriteAccess",
     [](const QString& base) {
         const QString folder = base + QStringLiteral("/skrivel2");
         QDir().mkpath(folder);
         // Set after the folder is made. Read and search rights remain, so the failure comes from
         // creating the file and not from reaching the folder.
         chmod(QFile::encodeName(folder).constData(), 0555);
         return folder;
     },
     0, "Cannot create file %s/\nCannot create file %s/", -1},
    // The first drawing fits, the second does not: the first stays whole.
    {"AFullDisk", [](const QString& base) { return base + QStringLiteral("/skrivel2"); }, 16384,
     "ok\nStream write error", 1},
};

class RecoveryFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(RecoveryFolder, AFailingFolderIsReportedAndNeverLeavesADamagedFile) {
    QTemporaryDir base;
    // QTemporaryDir makes its folder for its owner alone; the child may run as another user and
    // has to get in.
    chmod(QFile::encodeName(base.path()).constData(), 0777);
    const QString folder = GetParam().arrange(base.path());
    const std::string out = WriteInChild(folder, GetParam().fileSizeLimit);
    // For "ok\nok\n/x/recovery-1.skrivel" the last line break parts the two reports from the path
    // of the file.
    const std::size_t lastLine = out.rfind('\n');
    ASSERT_NE(lastLine, std::string::npos) << out;
    const QString ownFile = QString::fromStdString(out.substr(lastLine + 1));
    const QStringList reports = QString::fromStdString(out.substr(0, lastLine)).split('\n');
    const QStringList wanted =
        QString::fromLatin1(GetParam().reports).replace(QStringLiteral("%s"), folder).split('\n');
    ASSERT_EQ(reports.size(), wanted.size()) << out;
    // Compares beginnings only, because the messages go on with details the table leaves out, such
    // as the name of the file.
    for (qsizetype i = 0; i < wanted.size(); ++i)
        EXPECT_TRUE(reports[i].startsWith(wanted[i])) << reports[i].toStdString();
    if (GetParam().strokesKept < 0) {
        EXPECT_FALSE(QFile::exists(ownFile));
    } else {
        EXPECT_EQ(int(LoadDrawingFromFile(ownFile).Strokes.size()), GetParam().strokesKept);
    }
    // Gives the write bit back, so that QTemporaryDir can clear the folder.
    chmod(QFile::encodeName(folder).constData(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Faults, RecoveryFolder, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace skrivel

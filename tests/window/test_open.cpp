// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"
#include "output/DrawingFile.h"
#include "testkit/core/Files.h"
#include "testkit/core/Pixels.h"
#include "testkit/window/TModalWatch.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TControls.h"
#include "widgets/TImageControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace skrivel {
namespace {

// Picks the type at `type` (0 for the first) as the user does, types the name in the folder and
// confirms with the dialog's accept button.
void ChooseInFileDialog(QWidget* modal, const QString& folder, const QString& name, int type = -1) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr) << "a file dialog opens";
    dialog->setDirectory(folder);
    if (type >= 0) {
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        types->setCurrentIndex(type);
        // What the combo box reports when the user picks an entry.
        emit types->activated(type);
        emit types->textActivated(types->itemText(type));
    }
    auto* box = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(box, nullptr);
    box->clear();
    QTest::keyClicks(box, name);
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    QPushButton* accept =
        buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                        : QDialogButtonBox::Open);
    ASSERT_NE(accept, nullptr);
    accept->click();
    if (dialog->isVisible()) {
        ADD_FAILURE() << "the dialog did not take " << name.toStdString();
        dialog->reject();
    }
}

class DrawingWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        folder = QDir(temp.path()).canonicalPath();
        ASSERT_TRUE(form.Show());
    }

    // A drawing with rotation and the kaleidoscope, the guides shown and a fill.
    void DrawSomething() {
        form->RotateCheck->setChecked(true);
        form->KaleidoscopeCheck->setChecked(true);
        form->Showborders->click();
        form->WidthUD->setValue(5);
        form.Drag({{200, 120}, {230, 140}, {260, 150}, {280, 200}});
        form->WidthUD->setValue(2);
        form.Drag({{150, 250}, {170, 200}, {140, 180}});
        form.Click(Qt::RightButton, {3, 3});
    }

    void Save(const QString& name, int type = -1) {
        watch.Next([=, this](QWidget* modal) { ChooseInFileDialog(modal, folder, name, type); });
        form->SaveBtn->click();
    }
    // The answer to the question opening asks when the drawing has unsaved changes.
    void DiscardChanges() {
        watch.Next([](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            box->button(QMessageBox::Discard)->click();
        });
    }
    void Open(const QString& name, bool unsaved = false) {
        watch.Next([=, this](QWidget* modal) { ChooseInFileDialog(modal, folder, name); });
        if (unsaved) DiscardChanges();
        // Where the keyboard is, as the user presses it.
        // A desktop gives the window back its focus when a dialog closes; the bare platform
        // does not.
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form.Form()));
        QWidget* focus = QApplication::focusWidget();
        QTest::keySequence(focus ? focus : &form.Form(), QKeySequence(QKeySequence::Open));
        TWindowFixture::Settle();
    }

    QTemporaryDir temp;
    QString folder;
    TWindowFixture form;
    TModalWatch watch;
};

struct TSaveCase {
    const char* Typed;
    int Type; // -1: the type the dialog opens with (bmp)
    const char* Saved;
    const char* Begins;
};

void PrintTo(const TSaveCase& c, std::ostream* os) {
    *os << '"' << c.Typed << "\" type " << c.Type;
}

class SaveType : public DrawingWindow, public ::testing::WithParamInterface<TSaveCase> {};

TEST_P(SaveType, ATypedKnownExtensionOrElseTheChosenTypeSetsTheFormat) {
    form.Drag({{100, 100}, {200, 150}});
    Save(GetParam().Typed, GetParam().Type);
    EXPECT_TRUE(watch.Texts.isEmpty()) << watch.Texts.join(" | ").toStdString();
    const QByteArray bytes = ReadAll(folder + "/" + GetParam().Saved);
    EXPECT_TRUE(bytes.startsWith(GetParam().Begins))
        << bytes.left(16).toHex().toStdString() << " in "
        << QDir(folder).entryList(QDir::Files).join(", ").toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Names, SaveType,
                         ::testing::Values(TSaveCase{"plain", -1, "plain.bmp", "BM"},
                                           TSaveCase{"plain", 0, "plain.bmp", "BM"},
                                           TSaveCase{"plain", 1, "plain.png", "\x89PNG"},
                                           TSaveCase{"plain", 2, "plain.svg", "<?xml"},
                                           TSaveCase{"plain", 3, "plain.skrivel", "\x89SKRIVEL"},
                                           TSaveCase{"x.skrivel", -1, "x.skrivel", "\x89SKRIVEL"},
                                           TSaveCase{"x.PNG", -1, "x.PNG", "\x89PNG"},
                                           TSaveCase{"x.svg", 1, "x.svg", "<?xml"},
                                           TSaveCase{"x.bmp", 3, "x.bmp", "BM"},
                                           // An extension of no known type: the chosen type, as a
                                           // bitmap is saved under any name.
                                           TSaveCase{"x.txt", -1, "x.txt", "BM"},
                                           TSaveCase{"x.txt", 1, "x.txt", "\x89PNG"}));

TEST_F(DrawingWindow, ASavedDrawingOpensAgainWithItsPictureAndSettings) {
    DrawSomething();
    const QImage drawn = form.Picture();
    const TDrawSettings settings = form->CurrentSettings();
    Save("mine.skrivel");
    form->ResetBtn->click();
    form->RotateCheck->setChecked(false);
    form->WidthUD->setValue(9);
    form->ColorRect->SetColor(clYellow);
    ASSERT_NE(form.Picture(), drawn);

    ASSERT_TRUE(QFile::exists(folder + "/mine.skrivel"));
    Open("mine.skrivel", /*unsaved=*/true);
    EXPECT_EQ(form->OpenDialog1.FileName, folder + "/mine.skrivel");
    EXPECT_TRUE(watch.Texts.isEmpty()) << watch.Texts.join(" | ").toStdString();
    EXPECT_EQ(form.Picture(), drawn) << "the fill comes back too";
    EXPECT_EQ(form->CurrentSettings(), settings) << "the controls show the drawing's settings";
    EXPECT_EQ(form->Engine().Settings(), settings);
    EXPECT_EQ(form->Engine().StrokeCount(), 2);
    // Drawing goes on from the opened drawing, and a redraw gives its strokes.
    form.Drag({{50, 50}, {60, 80}});
    EXPECT_EQ(form->Engine().StrokeCount(), 3);
}

TEST_F(DrawingWindow, AtAnotherCanvasSizeTheDrawingIsWhatAResizeWouldGive) {
    DrawSomething();
    const QString name = folder + "/mine.skrivel";
    SaveDrawingToFile(name, form->Engine().Document());
    form.SizeForCanvas({300, 260});
    // The resize drops the fill; opening at this size replays it in the same corner.
    form.Click(Qt::RightButton, {3, 3});
    const QImage resized = form.Picture();

    TWindowFixture other;
    ASSERT_TRUE(other.Show());
    other.SizeForCanvas({300, 260});
    ASSERT_EQ(other.Picture().size(), resized.size());
    other->OpenDrawing(name);
    EXPECT_EQ(other.Picture(), resized);
}

// As for `skrivel2 FILE`: the start-up, which clears the drawing, does not undo the opening.
TEST_F(DrawingWindow, AFileNamedAtStartOpensOnceTheWindowIsUp) {
    DrawSomething();
    const QString name = folder + "/start.skrivel";
    SaveDrawingToFile(name, form->Engine().Document());
    TWindowFixture other;
    other->OpenWhenStartedUp(name);
    ASSERT_TRUE(other.Show());
    for (int i = 0; i < 50 && other->Engine().StrokeCount() == 0; ++i)
        QTest::qWait(10);
    EXPECT_EQ(other->Engine().StrokeCount(), 2);
    EXPECT_EQ(other->CurrentSettings(), form->CurrentSettings());
}

TEST_F(DrawingWindow, ABadFileIsReportedAndChangesNothing) {
    DrawSomething();
    const QImage drawn = form.Picture();
    const TDrawSettings settings = form->CurrentSettings();
    QFile bad(folder + "/bad.skrivel");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(EncodeDrawing(form->Engine().Document()).left(300));
    bad.close();

    Open("bad.skrivel", /*unsaved=*/true);
    ASSERT_EQ(watch.Texts.size(), 1);
    EXPECT_EQ(watch.Texts[0],
              "Cannot open drawing " + folder + "/bad.skrivel: the file is cut short");
    EXPECT_EQ(watch.Icons[0], QMessageBox::Critical);
    EXPECT_EQ(form.Picture(), drawn);
    EXPECT_EQ(form->CurrentSettings(), settings);
    EXPECT_EQ(form->Engine().StrokeCount(), 2);
}

// A device or a pipe would give bytes without end, or none until a writer comes.
TEST_F(DrawingWindow, OnlyARegularFileIsReadAsADrawing) {
    DrawSomething();
    const QImage drawn = form.Picture();
    const QString pipe = folder + "/pipe.skrivel";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& name : {QStringLiteral("/dev/zero"), pipe}) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(name)});
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&form.Form(), &enter);
        QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
        watch.Texts.clear();
        // Whether the unsaved drawing is asked about again is not the point here.
        watch.Next([this](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            if (QAbstractButton* discard = box->button(QMessageBox::Discard)) {
                discard->click();
            } else {
                watch.Texts << box->text();
                box->accept();
            }
        });
        QCoreApplication::sendEvent(&form.Form(), &drop);
        for (int i = 0; i < 200 && watch.Texts.isEmpty(); ++i)
            QTest::qWait(10);
        ASSERT_EQ(watch.Texts.size(), 1) << name.toStdString();
        EXPECT_EQ(watch.Texts[0], "Cannot open drawing " + name + ": not a regular file");
        EXPECT_EQ(form.Picture(), drawn);
        EXPECT_EQ(form->Engine().StrokeCount(), 2);
    }
}

TEST_F(DrawingWindow, ADrawingDroppedOnTheWindowOpens) {
    DrawSomething();
    const QImage drawn = form.Picture();
    const QString name = folder + "/dropped.skrivel";
    SaveDrawingToFile(name, form->Engine().Document());
    form->ResetBtn->click();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(name)});
    const QPoint at(300, 200);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&form.Form(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    DiscardChanges();
    QCoreApplication::sendEvent(&form.Form(), &drop);
    EXPECT_EQ(form.Picture(), drawn);

    // Text, or more than one file, is not taken.
    QMimeData text;
    text.setText("hello");
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&form.Form(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(DrawingWindow, PngHoldsTheCanvasPixels) {
    DrawSomething();
    const QImage drawn = form.Picture();
    Save("shown.png");
    const QImage read(folder + "/shown.png");
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), drawn);
}

// An independent renderer draws the SVG over the canvas's lines: nearly every ink pixel of the
// canvas is ink in the rendering, and the rendering has next to no ink away from the canvas's.
TEST_F(DrawingWindow, SvgRenderedElsewhereCoversTheCanvasLines) {
    const QString rsvg = QStandardPaths::findExecutable("rsvg-convert");
    if (rsvg.isEmpty()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    form->RotateCheck->setChecked(true);
    form->KaleidoscopeCheck->setChecked(true);
    form->Showborders->click();
    form.Drag({{200, 120}, {230, 140}, {260, 150}, {280, 200}});
    form->WidthUD->setValue(1);
    form.Drag({{150, 250}, {170, 200}, {140, 180}});
    // The guides as a redraw draws them, by the fan of the last press.
    form->RefreshBtn->click();
    const QImage drawn = form.Picture();
    Save("lines.svg");
    const QString png = folder + "/rendered.png";
    ASSERT_EQ(QProcess::execute(rsvg, {"-o", png, folder + "/lines.svg"}), 0);
    const QImage rendered = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(rendered.size(), drawn.size());

    const auto ink = [](const QImage& image, int x, int y) {
        const QRgb c = image.pixel(x, y);
        return qRed(c) + qGreen(c) + qBlue(c) < 3 * 250;
    };
    const auto inkNear = [&](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.rect().contains(x + dx, y + dy) && ink(image, x + dx, y + dy))
                    return true;
        return false;
    };
    long canvasInk = 0, covered = 0, coveredNear = 0, renderedInk = 0, stray = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            if (ink(drawn, x, y)) {
                ++canvasInk;
                covered += ink(rendered, x, y);
                coveredNear += inkNear(rendered, x, y);
            }
            if (ink(rendered, x, y)) {
                ++renderedInk;
                stray += !inkNear(drawn, x, y);
            }
        }
    ASSERT_GT(canvasInk, 1000);
    // A one-pixel line through the pixel centres only grazes some pixels of an aliased one.
    EXPECT_GE(covered, canvasInk * 97 / 100);
    EXPECT_GE(coveredNear, canvasInk * 999 / 1000);
    EXPECT_LE(stray, renderedInk / 100);
}

} // namespace
} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"

#include "app/TPatternPage.h"

#include "widgets/TApplication.h"
#include "widgets/TControls.h"
#include "widgets/TProgressDialog.h"
#include "widgets/TQuestion.h"
#include "widgets/TScreenCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>

namespace skrivel {

namespace {

// The one local file a drag carries, if it carries exactly one.
QString DraggedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
    return urls.first().toLocalFile();
}

} // namespace

void TForm1::WireDocument() {
    TDocumentController::THost host;
    host.Ask = [this](const QString& question) {
        return AskQuestion(this, question,
                           {{QMessageBox::Save}, {QMessageBox::Discard}, {QMessageBox::Cancel}},
                           QMessageBox::Save, QMessageBox::Cancel);
    };
    host.AskName = [this](TSaveDialog& dialog) { return dialog.Execute(this); };
    host.ShowSettings = [this](const TDrawSettings& settings) { ShowSettings(settings); };
    host.ShowProgress = [this](TProgressDialog& dialog) { return dialog.Execute(this); };
    host.ProgressAfter = [this] { return OpenProgressSeconds; };
    document_ = std::make_unique<TDocumentController>(engine_, canvas_, std::move(host));

    setAcceptDrops(true);
    auto* open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, [this] {
        if (!QApplication::activeModalWidget()) Guarded([this] { OpenClick(); });
    });
    // Spelt out: not every platform theme binds the standard Save As key.
    auto* saveAs = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this);
    connect(saveAs, &QShortcut::activated, this, [this] {
        if (!QApplication::activeModalWidget()) Guarded([this] { SaveAsClick(); });
    });
}

void TForm1::SaveAs(const QString& fileName, TSaveFormat format) {
    document_->Write(fileName, format);
}

void TForm1::SaveClick() {
    if (!document_->HasFile()) {
        SaveBtn->click();
        return;
    }
    THourGlass hourGlass;
    document_->Save();
}

void TForm1::SaveAsClick() {
    document_->SaveAsNew();
}

void TForm1::OpenClick() {
    if (!OpenDialog1.Execute(this)) return;
    OpenDrawing(OpenDialog1.FileName);
}

void TForm1::OpenDrawing(const QString& fileName) {
    if (!document_->MayDiscard(TDocumentController::TLeaving::Opening)) return;
    THourGlass hourGlass;
    if (!document_->Open(fileName)) return;
    ShowCentre();
    DescribeCanvas();
    OpenDialog1.FileName = fileName;
}

void TForm1::OpenWhenStartedUp(const QString& fileName) {
    auto* wait = new QTimer(this);
    wait->setInterval(10);
    connect(wait, &QTimer::timeout, this, [this, wait, fileName] {
        // After the question about a left-over drawing: a restored one is then asked about
        // before the file replaces it, like any unsaved drawing.
        // And after the canvas has its settled size, so that no layout resize drops the fills.
        if (!startedUp_ || !recoveryOffered_ || captionPending_) return;
        wait->stop();
        wait->deleteLater();
        // After what the start-up itself left queued.
        QTimer::singleShot(0, this, [this, fileName] { Guarded([&] { OpenDrawing(fileName); }); });
    });
    wait->start();
}

void TForm1::ShowSettings(const TDrawSettings& s) {
    ColorRect->SetColor(s.Pen.Color);
    WidthUD->setValue(s.Pen.Width);
    FillColorRect->SetColor(s.Pen.FillColor);
    RotateDegUD->setValue(s.Rotation.Degrees);
    RotateTimesUD->setValue(s.Rotation.Times);
    RotateCheck->setChecked(s.Rotation.Active);
    MirrorStartUD->setValue(s.Kaleidoscope.FirstMirror);
    MirrorAngleUD->setValue(s.Kaleidoscope.MirrorAngle);
    KaleidoscopeCheck->setChecked(s.Kaleidoscope.Active);
    Showborders->setChecked(s.Guides.ShowMirrors);
    KeepCheck->setChecked(s.Keep.AsDrawn);
    MirrorFillsCheck->setChecked(s.Keep.MirrorFills);
    PatternPage->Show(s.Pattern);
    // Each change above has pushed the controls' settings; these are the document's.
    PushSettings();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!DraggedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString file = DraggedFile(event->mimeData());
    if (file.isEmpty()) return;
    event->acceptProposedAction();
    Guarded([&] { OpenDrawing(file); });
}

} // namespace skrivel

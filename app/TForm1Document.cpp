// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"

#include "output/BitmapSave.h"
#include "output/DrawingFile.h"
#include "output/PngFile.h"
#include "output/SvgFile.h"
#include "widgets/TApplication.h"
#include "widgets/TControls.h"
#include "widgets/TScreenCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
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
    setAcceptDrops(true);
    auto* open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, [this] {
        if (!QApplication::activeModalWidget()) Guarded([this] { OpenClick(); });
    });
}

void TForm1::SaveAs(const QString& fileName, TSaveFormat format) {
    switch (format) {
    case TSaveFormat::Bitmap:
        // The canvas bitmap is kept at the control's client size, so it is saved whole.
        SaveBitmapToFile(fileName, canvas_->Image());
        break;
    case TSaveFormat::Png:
        SavePngToFile(fileName, canvas_->Image());
        break;
    case TSaveFormat::Svg:
        SaveSvgToFile(fileName, engine_);
        break;
    case TSaveFormat::Drawing:
        SaveDrawingToFile(fileName, engine_);
        break;
    }
    DrawingSaved();
}

void TForm1::OpenClick() {
    if (!OpenDialog1.Execute(this)) return;
    OpenDrawing(OpenDialog1.FileName);
}

void TForm1::OpenDrawing(const QString& fileName) {
    if (!MayDiscardDrawing()) return;
    THourGlass hourGlass;
    // Read whole first: a file that cannot be read changes nothing.
    const TDrawingDocument doc = LoadDrawingFromFile(fileName);
    ShowSettings(doc.Settings);
    engine_.OpenDocument(doc);
    DescribeCanvas();
    OpenDialog1.FileName = fileName;
    // The drawing is its file's until it changes.
    DrawingSaved();
}

void TForm1::OpenWhenStartedUp(const QString& fileName) {
    auto* wait = new QTimer(this);
    wait->setInterval(10);
    connect(wait, &QTimer::timeout, this, [this, wait, fileName] {
        // After the question about a left-over drawing: a restored one is then asked about
        // before the file replaces it, like any unsaved drawing.
        if (!startedUp_ || !recoveryOffered_) return;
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

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TDocumentController.h"

#include "drawing/TDrawingEngine.h"
#include "output/DrawingFile.h"
#include "raster/TCanvas.h"
#include "widgets/TApplication.h"
#include "widgets/TSaveDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace skrivel {

TDocumentController::TDocumentController(TDrawingEngine& engine, std::shared_ptr<TCanvas> canvas,
                                         THost host)
    : engine_(engine), canvas_(std::move(canvas)), host_(std::move(host)) {}

bool TDocumentController::Modified() const {
    const std::uint64_t now = engine_.Revision();
    return now != savedRevision_ && now != discardedRevision_;
}

void TDocumentController::MarkSaved() {
    savedRevision_ = engine_.Revision();
}

QString TDocumentController::Question(TLeaving leaving) const {
    const QString name = QFileInfo(fileName_).fileName();
    // Whole sentences, so that each language orders them its own way.
    if (leaving == TLeaving::Opening)
        return HasFile() ? QCoreApplication::translate(
                               "skrivel::TForm1",
                               "Save changes to \"%1\" before opening another drawing?")
                               .arg(name)
                         : QCoreApplication::translate(
                               "skrivel::TForm1",
                               "Save changes to the new drawing before opening another drawing?");
    return HasFile() ? QCoreApplication::translate("skrivel::TForm1",
                                                   "Save changes to \"%1\" before closing?")
                           .arg(name)
                     : QCoreApplication::translate(
                           "skrivel::TForm1", "Save changes to the new drawing before closing?");
}

bool TDocumentController::MayDiscard(TLeaving leaving) {
    if (!Modified()) return true;
    const QMessageBox::StandardButton answer = host_.Ask(Question(leaving));
    if (answer == QMessageBox::Discard) {
        // Asked once: the close that follows a logout's question does not ask again.
        discardedRevision_ = engine_.Revision();
        return true;
    }
    if (answer != QMessageBox::Save) return false;
    try {
        return Save();
    } catch (...) {
        // The save failed: the report says why, and the drawing stays.
        TApplication::HandleException();
        return false;
    }
}

bool TDocumentController::Save() {
    if (!HasFile()) return SaveAsNew();
    Write(fileName_, TSaveFormat::Drawing);
    return true;
}

bool TDocumentController::SaveAsNew() {
    // A dialog of its own: the Save button's keeps its type and the name it remembers.
    TSaveDialog dialog(QStringLiteral("bmp"), SaveFilter());
    // Saved as a drawing unless the user picks another type: only that keeps every stroke.
    dialog.FilterIndex = int(TSaveFormat::Drawing) + 1;
    dialog.FileName = HasFile() ? fileName_ : NewFileName();
    if (!host_.AskName(dialog)) return false;
    Write(dialog.FileName, ChooseSaveFormat(dialog.FileName, dialog.FilterIndex));
    return true;
}

void TDocumentController::Write(const QString& fileName, TSaveFormat format) {
    SaveInFormat(fileName, format, engine_, canvas_->Image());
    if (format == TSaveFormat::Drawing) fileName_ = fileName;
    folder_ = QFileInfo(fileName).absolutePath();
    // A picture keeps no strokes: a drawing with a file of its own still has changes that its
    // file lacks, and the close question must still offer to write them there.
    if (format == TSaveFormat::Drawing || !HasFile()) MarkSaved();
}

QString TDocumentController::NewFileName() const {
    const QDir folder(folder_.isEmpty() ? TSaveDialog::StartFolder() : folder_);
    const QString stem = QCoreApplication::translate("skrivel::TForm1", "drawing",
                                                     "the name a new drawing file is offered");
    QString name = folder.filePath(stem + QStringLiteral(".skrivel"));
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = folder.filePath(QStringLiteral("%1-%2.skrivel").arg(stem).arg(n));
    return name;
}

void TDocumentController::Open(const QString& fileName) {
    // Read whole first: a file that cannot be read changes nothing.
    const TDrawingDocument doc = LoadDrawingFromFile(fileName);
    host_.ShowSettings(doc.Settings);
    engine_.OpenDocument(doc);
    fileName_ = fileName;
    folder_ = QFileInfo(fileName).absolutePath();
    // The drawing is its file's until it changes.
    MarkSaved();
}

void TDocumentController::OpenRestored(const TDrawingDocument& document) {
    host_.ShowSettings(document.Settings);
    engine_.OpenDocument(document);
    fileName_.clear();
}

} // namespace skrivel

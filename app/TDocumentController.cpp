// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TDocumentController.h"

#include "base/Exceptions.h"
#include "drawing/TBandedRedraw.h"
#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingEngine.h"
#include "drawing/TRedrawBudget.h"
#include "output/DrawingFile.h"
#include "raster/TCanvas.h"
#include "video/Timelapse.h"
#include "widgets/TApplication.h"
#include "widgets/TProgressDialog.h"
#include "widgets/TSaveDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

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
    discardedBefore_ = discardedRevision_;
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
    if (format == TSaveFormat::Timelapse) {
        if (!WriteTimelapseVideo(fileName)) return;
    } else {
        SaveInFormat(fileName, format, engine_, canvas_->Image());
    }
    if (format == TSaveFormat::Drawing) fileName_ = fileName;
    folder_ = QFileInfo(fileName).absolutePath();
    // A picture keeps no strokes: a drawing with a file of its own still has changes that its
    // file lacks, and the close question must still offer to write them there.
    if (format == TSaveFormat::Drawing || !HasFile()) MarkSaved();
}

bool TDocumentController::WriteTimelapseVideo(const QString& fileName) {
    // The drawing as it is now; the window goes on while the video is made from this copy.
    const TDrawingDocument doc = engine_.Document();
    const TTimelapseOptions options;
    if (const QString problem = TimelapseProblem(fileName, doc, options); !problem.isEmpty())
        throw Exception(problem);
    std::atomic<int> done{0}, total{1};
    std::atomic<bool> cancel{false}, finished{false};
    std::exception_ptr error;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                WriteTimelapse(fileName, doc, options, [&](int d, int t) {
                    total.store(t, std::memory_order_relaxed);
                    done.store(d, std::memory_order_relaxed);
                    return !cancel.load(std::memory_order_acquire);
                });
            } catch (...) {
                error = std::current_exception();
            }
            finished.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // No thread to be had: made here, without progress.
        WriteTimelapse(fileName, doc, options);
        return true;
    }
    // However the dialog ends, the encoding stops before what it uses goes; a cancelled one
    // leaves no file.
    struct TJoin {
        std::atomic<bool>& Cancel;
        std::thread& Worker;
        ~TJoin() {
            Cancel.store(true, std::memory_order_release);
            Worker.join();
        }
    };
    bool completed = false;
    {
        const TJoin join{cancel, worker};
        TProgressDialog dialog;
        dialog.Text =
            QCoreApplication::translate("skrivel::TForm1", "Making the time-lapse video…");
        dialog.Progress = [&] {
            return double(done.load(std::memory_order_relaxed)) /
                   std::max(1, total.load(std::memory_order_relaxed));
        };
        dialog.Finished = [&] { return finished.load(std::memory_order_acquire); };
        completed = host_.ShowProgress(dialog);
    }
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const ETimelapseCancelled&) {
            return false;
        }
    }
    return completed;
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

bool TDocumentController::Open(const QString& fileName) {
    // A large drawing open waits in the stroke store meanwhile, so that the two are never held
    // at once; it comes back as it was when the new one does not open.
    const bool parked = engine_.ParkDrawing();
    const auto bringBack = [&] {
        if (parked) engine_.BringBackParked();
    };
    // Read whole first: a file that cannot be read changes nothing.
    TDrawingDocument doc;
    bool opened = false;
    try {
        doc = LoadDrawingFromFile(fileName);
        const QString text = QCoreApplication::translate("skrivel::TForm1", "Opening \"%1\"…")
                                 .arg(QFileInfo(fileName).fileName());
        opened = Rebuild(doc, text, &doc);
    } catch (...) {
        doc = {};
        bringBack();
        throw;
    }
    if (!opened) {
        // Its points go before the old ones come back.
        doc = {};
        bringBack();
        discardedRevision_ = discardedBefore_;
        return false;
    }
    fileName_ = fileName;
    folder_ = QFileInfo(fileName).absolutePath();
    // The drawing is its file's until it changes.
    MarkSaved();
    return true;
}

bool TDocumentController::Rebuild(const TDrawingDocument& doc, const QString& progressText,
                                  TDrawingDocument* owned) {
    const auto open = [&](TDrawingEngine& engine) {
        if (owned)
            engine.OpenDocument(std::move(*owned));
        else
            engine.OpenDocument(doc);
    };
    const auto openHere = [&] {
        host_.ShowSettings(doc.Settings);
        open(engine_);
        return true;
    };
    if (!host_.ShowProgress || !host_.ProgressAfter) return openHere();
    const double seconds = RedrawSeconds(OpenCost(doc, canvas_->Width(), canvas_->Height()));
    if (seconds <= host_.ProgressAfter()) return openHere();

    // Built on a canvas and engine of its own, on a thread of its own, so that the window goes
    // on meanwhile and Cancel leaves the drawing that is open as it was.
    TDrawingEngine built(std::make_shared<TCanvas>(canvas_->Width(), canvas_->Height()));
    TRedrawProgress progress;
    built.FollowRedraws(&progress);
    std::atomic<bool> finished{false};
    std::exception_ptr error;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                open(built);
            } catch (...) {
                error = std::current_exception();
            }
            finished.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // No thread to be had: opened here, without progress.
        return openHere();
    }
    // However the dialog ends, the worker stops before what it uses goes.
    struct TJoin {
        TRedrawProgress& Progress;
        std::thread& Worker;
        ~TJoin() {
            Progress.Cancel.store(true, std::memory_order_release);
            Worker.join();
        }
    };
    bool completed = false;
    {
        const TJoin join{progress, worker};
        TProgressDialog dialog;
        dialog.Text = progressText;
        dialog.Progress = [&] {
            const std::int64_t total = progress.Total.load(std::memory_order_relaxed);
            return total > 0 ? double(progress.Done.load(std::memory_order_relaxed)) / total : 0.0;
        };
        dialog.Finished = [&] { return finished.load(std::memory_order_acquire); };
        completed = host_.ShowProgress(dialog);
    }
    if (!completed) return false;
    if (error) std::rethrow_exception(error);
    host_.ShowSettings(doc.Settings);
    engine_.AdoptDrawing(built);
    return true;
}

bool TDocumentController::OpenRestored(const TDrawingDocument& document) {
    if (!Rebuild(document,
                 QCoreApplication::translate("skrivel::TForm1", "Restoring the drawing…")))
        return false;
    fileName_.clear();
    return true;
}

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawingDocument.h"
#include "output/SaveFormat.h"

#include <QMessageBox>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace skrivel {

class TCanvas;
class TDrawingEngine;
class TProgressDialog;
class TSaveDialog;

// The drawing as a document: the drawing file it belongs to, if any, whether it has changed
// since it was last saved, and the question asked before it goes. A drawing has a file once it
// is opened from one or saved as one; saved only as a picture it has none. It reaches the user
// only through its host, so it runs without a window; its texts are the window's.
class TDocumentController {
public:
    // What makes the drawing go, as the question names it.
    enum class TLeaving { Closing, Opening };
    struct THost {
        // Asks a question answered Save, Discard or Cancel; returns the answer.
        std::function<QMessageBox::StandardButton(const QString& question)> Ask;
        // Runs the dialog; returns whether the user confirmed a name.
        std::function<bool(TSaveDialog& dialog)> AskName;
        // Shows the settings of a drawing that was opened in the controls.
        std::function<void(const TDrawSettings& settings)> ShowSettings;
        // Runs the dialog while a slow drawing is opened; returns false when the user cancels.
        // Without it every drawing opens at once.
        std::function<bool(TProgressDialog& dialog)> ShowProgress;
        // Seconds of rebuild above which opening a drawing shows progress.
        std::function<double()> ProgressAfter;
    };

    TDocumentController(TDrawingEngine& engine, std::shared_ptr<TCanvas> canvas, THost host);

    // The drawing's own file; empty when it has none.
    const QString& FileName() const { return fileName_; }
    bool HasFile() const { return !fileName_.isEmpty(); }
    // Changed since it was last saved (in any format), since it was opened, or since the
    // window opened; changes the user chose to let go do not count.
    bool Modified() const;

    // The question asked before the drawing goes with unsaved changes.
    QString Question(TLeaving leaving) const;
    // Before the drawing goes: with unsaved changes, asks whether to save them first. Returns
    // whether to go on: after a Save that saved, or Discard; not after Cancel or a Save that
    // did not happen (a failed one is reported).
    bool MayDiscard(TLeaving leaving);

    // Writes the drawing back to its own file; asks for a name, as SaveAsNew, when it has none.
    // Returns whether it saved.
    bool Save();
    // Asks for a name for the drawing, offering its own file or a new drawing file in its
    // folder, and saves under it. Returns whether it saved.
    bool SaveAsNew();
    // Writes the canvas (bitmap, PNG), the lines (SVG), the drawing itself, or a time-lapse
    // video of its making (made on another thread, with progress shown; a cancel leaves no
    // file); only the drawing itself makes the file the drawing's own.
    void Write(const QString& fileName, TSaveFormat format);
    // The name SaveAsNew offers a drawing that has no file: one not taken yet in the folder
    // the drawing was last saved to or opened from, else in the pictures folder.
    QString NewFileName() const;

    // Reads a drawing file and makes it the drawing and the file its own. Throws
    // EDrawingFileError, changing nothing, when the file cannot be read. A drawing whose
    // rebuild takes long is built aside first, with progress shown; returns false, changing
    // nothing, when the user cancels that.
    bool Open(const QString& fileName);
    // A drawing restored after a crash: unsaved, and with no file of its own. Built aside with
    // progress shown as Open does; returns false, changing nothing, when the user cancels.
    bool OpenRestored(const TDrawingDocument& document);

private:
    void MarkSaved();
    // False when the user cancelled.
    bool WriteTimelapseVideo(const QString& fileName);
    // Makes the document the engine's drawing, through ShowProgress when that takes long;
    // false when the user cancelled. With `owned` (the same document), the engine takes its
    // points where they lie instead of a copy; the rest of it stays.
    bool Rebuild(const TDrawingDocument& doc, const QString& progressText,
                 TDrawingDocument* owned = nullptr);

    TDrawingEngine& engine_;
    std::shared_ptr<TCanvas> canvas_;
    THost host_;
    QString fileName_;
    // Where the drawing was last saved to or opened from, in any format.
    QString folder_;
    // The engine's revision when the drawing was last saved, and when the user last chose to
    // let its changes go.
    std::uint64_t savedRevision_ = 0;
    std::uint64_t discardedRevision_ = 0;
    // What that was before the last question: an opening the user cancels takes the Discard
    // back, so the drawing that stays still has its unsaved changes.
    std::uint64_t discardedBefore_ = 0;
};

} // namespace skrivel

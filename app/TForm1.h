// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/TDocumentController.h"
#include "app/TRecoveryKeeper.h"
#include "drawing/TDrawingEngine.h"
#include "output/SaveFormat.h"
#include "raster/TCanvas.h"
#include "widgets/TColorDialog.h"
#include "widgets/TOpenDialog.h"
#include "widgets/TPrintDialog.h"
#include "widgets/TSaveDialog.h"

#include <QKeySequence>
#include <QList>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QDragEnterEvent;
class QDropEvent;

namespace skrivel {

class TImageControl;
class TLabel;
class TPageControl;
class TPanel;
class TPatternPage;
class TRecovery;
class TSpinEdit;

// The main window: the canvas on the right, the settings pages and the command buttons on the
// left. It owns the controls and hands the drawing its pointer input, its commands and, whenever
// a control changes, the settings as a plain value.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Design size of the window, frame included, and of the canvas control.
    static constexpr int kDesignWidth = 640;
    static constexpr int kDesignHeight = 483;
    static constexpr QRect kDesignImage{200, 12, 425, 425};

    const TDrawingEngine& Engine() const { return engine_; }
    // The window's outer size, frame included, by the frame the window manager reports now.
    QSize OuterSize() const;
    TCanvas& Canvas() { return *canvas_; }
    bool StartedUp() const { return startedUp_; }

    // Controls, named by role.
    TImageControl* Image1;
    QPushButton* ResetBtn;
    QPushButton* UndoBtn;
    QPushButton* SaveBtn;
    QPushButton* PrintBtn;
    QPushButton* RefreshBtn;
    TPageControl* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QWidget* TabSheet4;
    // The symmetry centre: where it is in canvas pixels, and back to the canvas's middle.
    QWidget* CentreSheet;
    TLabel* CentreXLabel;
    TSpinEdit* CentreXUD;
    TLabel* CentreYLabel;
    TSpinEdit* CentreYUD;
    QPushButton* CentreMiddleBtn;
    QWidget* PatternSheet;
    TPatternPage* PatternPage;
    TLabel* Label7;
    TLabel* Label8;
    TLabel* Label1;
    TPanel* ColorRect;
    TSpinEdit* WidthUD;
    QLineEdit* Edit6;
    TPanel* FillColorRect;
    TLabel* Label4;
    TLabel* Label3;
    TSpinEdit* RotateDegUD;
    QLineEdit* Edit2;
    TSpinEdit* RotateTimesUD;
    QLineEdit* Edit3;
    QCheckBox* RotateCheck;
    TLabel* Label5;
    TLabel* Label6;
    TSpinEdit* MirrorStartUD;
    QLineEdit* Edit4;
    TSpinEdit* MirrorAngleUD;
    QLineEdit* Edit5;
    QCheckBox* KaleidoscopeCheck;
    QCheckBox* Showborders;
    // Beside the fill colour, in room of their own: a rebuild keeps the drawing as it was drawn;
    // fills obey the rotation and the kaleidoscope.
    QCheckBox* KeepCheck;
    QCheckBox* MirrorFillsCheck;
    QPlainTextEdit* Memo1;
    TColorDialog ColorDialog1;
    TSaveDialog SaveDialog1{QStringLiteral("bmp"), SaveFilter()};
    TOpenDialog OpenDialog1{OpenFilter()};
    TPrintDialog PrintDialog1;

    // The settings the controls show now.
    TDrawSettings CurrentSettings() const;

    // Handlers.
    void FormActivate();
    void FormResize();
    void ImageMouseDown(Qt::MouseButton button, int x, int y);
    void ImageMouseMove(int x, int y);
    void ImageMouseUp(Qt::MouseButton button, int x, int y);
    // The centre page's boxes and button move the symmetry centre; no redraw.
    void CentreBoxChange();
    void CentreMiddleBtnClick();
    void PenColorBtnClick(QObject* sender);
    void RefreshBtnClick();
    void UndoBtnClick();
    // Makes again what Undo took back; reached by its keys only.
    void RedoClick();
    static QList<QKeySequence> RedoKeys();
    void ResetBtnClick();
    void ShowbordersClick();
    void SaveBtnClick();
    void PrintBtnClick();

    // ---- not losing the drawing ----
    // Changed since it was last saved (in any format), or since the window opened.
    bool Modified() const;
    // Before the window closes or the session ends: with unsaved changes, asks whether to save
    // them first. Returns whether to go on: after Save that saved, or Discard; not after Cancel
    // or a Save that did not happen.
    bool MayDiscardDrawing();
    // The desktop session is ending; returns false to ask it not to.
    bool SessionEnding(bool mayAsk);
    // Opens the Save dialog and saves; returns whether it saved.
    bool SaveDrawing();
    // ---- the drawing as a file (app/TForm1Document.cpp) ----
    // Its file, its changes and the questions before it goes.
    const TDocumentController& Document() const { return *document_; }
    // Writes the canvas (bitmap, PNG), the lines (SVG) or the drawing itself.
    void SaveAs(const QString& fileName, TSaveFormat format);
    // Ctrl+S: a drawing that has a file is written back to it; one that has none is saved as
    // the Save button saves.
    void SaveClick();
    // Ctrl+Shift+S: asks for a name for the drawing and saves under it.
    void SaveAsClick();
    // Ctrl+O: the open dialog, then OpenDrawing.
    void OpenClick();
    // Reads a drawing file and makes it the drawing, fitted to the canvas as a resize would fit
    // it, its settings shown in the controls. Throws EDrawingFileError, changing nothing, when
    // the file cannot be read.
    void OpenDrawing(const QString& fileName);
    // Opens the drawing once the start-up (which clears the drawing) has run, as for a file
    // named on the command line.
    void OpenWhenStartedUp(const QString& fileName);

    // ---- recovery after a crash ----
    // Keeps the unsaved drawing in `folder` a short while after each change, and offers at the
    // first activation a drawing a process that is gone left there. Off unless enabled.
    void EnableRecovery(const QString& folder);
    // A large cleared drawing waits for Undo in a file in `folder` rather than in memory.
    void KeepClearedDrawingsIn(const QString& folder);
    TRecovery* Recovery();
    // What the window said when recovery went off, if it did.
    QString RecoveryNotice;
    // How long after a failed write recovery waits before it tries again.
    int RecoveryRetryMs = 15000;
    // Opening a drawing whose rebuild is estimated to take longer than this, in seconds, shows
    // progress and can be cancelled.
    double OpenProgressSeconds = 0.5;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A drawing file dropped on the window is opened.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The frame round the window as the window manager reports it now; empty until it has
    // framed the window. Tests present a frame here where the platform draws none.
    virtual QMargins WindowFrame() const;

private:
    void CreateControls();
    void WireEvents();
    // What a desktop user expects besides the fixed layout: shortcuts, hints, the window icon.
    void WireDesktop();
    void WireClosing();
    void OfferRecovery();
    // A clean end: the recovery file goes.
    void EndRecovery();
    // Opening drawings: the shortcut and dropped files.
    void WireDocument();
    // Sets the controls to the settings without a redraw.
    void ShowSettings(const TDrawSettings& settings);
    // The centre page's boxes show the engine's symmetry centre and the canvas's range.
    void ShowCentre();
    // Names and roles for screen readers; the labels become their controls' buddies.
    void NameControls();
    // The canvas's description for screen readers: what is on it and which symmetry is on.
    void DescribeCanvas();
    void CaptureLayoutRatios();
    // The smallest window that still shows the whole panel and some canvas beside it.
    void KeepPanelWhole();
    // Hands the engine the controls' settings; runs on every change of a control.
    void PushSettings();
    // The start-up work, once per run; later calls do nothing.
    void StartUp();
    // Spreads the caption over the window's width as it is now.
    void BuildCaption();
    // The window manager reports a new frame some time after the resize it belongs to: lays
    // out again when the outer size has changed since the last layout.
    void FollowFrame();
    void KeepDesignOuterSize();
    void FrameSettled();

    std::shared_ptr<TCanvas> canvas_;
    TDrawingEngine engine_;
    QTimer* frameSettle_;
    // The frame the fixed layout's window size was last fitted to.
    QMargins designFrame_;
    bool startedUp_ = false;
    // A Ctrl + left drag on the canvas moves the symmetry centre and draws nothing.
    bool movingCentre_ = false;
    std::unique_ptr<TDocumentController> document_;
    std::unique_ptr<TRecoveryKeeper> recovery_;
    // Whether the start-up's question about a left-over drawing has been settled.
    bool recoveryOffered_ = false;
    bool captionPending_ = false;
    bool captionBuilt_ = false;
    // The width and frame the caption was last spread over.
    int captionWidth_ = 0;
    QMargins captionFrame_;
    // The canvas size that could not be had at the last resize, if any.
    QSize failedCanvas_;
};

} // namespace skrivel

#pragma once

#include "drawing/TDrawingEngine.h"
#include "raster/TCanvas.h"
#include "widgets/TColorDialog.h"
#include "widgets/TPrintDialog.h"
#include "widgets/TSaveDialog.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace skrivel {

class TImageControl;
class TLabel;
class TPageControl;
class TPanel;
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
    QPlainTextEdit* Memo1;
    TColorDialog ColorDialog1;
    TSaveDialog SaveDialog1{QStringLiteral("bmp"), QStringLiteral("bmp|*.bmp")};
    TPrintDialog PrintDialog1;

    // The settings the controls show now.
    TDrawSettings CurrentSettings() const;

    // Handlers.
    void FormActivate();
    void FormResize();
    void ImageMouseDown(Qt::MouseButton button, int x, int y);
    void ImageMouseMove(int x, int y);
    void ImageMouseUp(Qt::MouseButton button, int x, int y);
    void PenColorBtnClick(QObject* sender);
    void RefreshBtnClick();
    void UndoBtnClick();
    void ResetBtnClick();
    void ShowbordersClick();
    void SaveBtnClick();
    void PrintBtnClick();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The frame round the window as the window manager reports it now; empty until it has
    // framed the window. Tests present a frame here where the platform draws none.
    virtual QMargins WindowFrame() const;

private:
    void CreateControls();
    void WireEvents();
    // What a desktop user expects besides the design: shortcuts, hints, the window icon.
    void WireDesktop();
    // Names and roles for screen readers; the labels become their controls' buddies.
    void NameControls();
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
    // The frame the design size was last fitted to.
    QMargins designFrame_;
    bool startedUp_ = false;
    bool captionPending_ = false;
    bool captionBuilt_ = false;
    // The width and frame the caption was last spread over.
    int captionWidth_ = 0;
    QMargins captionFrame_;
    // The canvas size that could not be had at the last resize, if any.
    QSize failedCanvas_;
};

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"

#include "app/ApplicationInfo.h"
#include "app/InfoText.h"
#include "app/TPatternPage.h"
#include "base/Exceptions.h"
#include "caption/TSystemCaptionMetrics.h"
#include "caption/UMakeCaption.h"
#include "output/TRecovery.h"
#include "widgets/TApplication.h"
#include "widgets/TColors.h"
#include "widgets/TControls.h"
#include "widgets/TImageControl.h"
#include "widgets/TPageControl.h"
#include "widgets/TScreenCursor.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <optional>

namespace skrivel {

namespace {

// How long the window system must stay quiet before the frame counts as settled: a window
// manager sets its new frame a moment after the resize it belongs to.
constexpr int kFrameSettleMs = 100;

// The client size that makes the fixed layout's window size the outer size inside this frame.
QSize DesignClientSize(const QMargins& frame) {
    return QSize(TForm1::kDesignWidth - frame.left() - frame.right(),
                 TForm1::kDesignHeight - frame.top() - frame.bottom());
}

// The fixed layout's fonts are given as character heights in pixels; the face falls back where
// the layout's own face is missing.
QFont DesignFont(int pixelHeight, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

template <typename W> W* Place(W* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

// The width a label's text takes without its trailing blanks, which may stay hidden under the
// next control.
int TextWidth(const QLabel* label) {
    const QString text = label->text();
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    return label->fontMetrics().horizontalAdvance(text.left(end)) + 2 * label->margin();
}

// Labels and check boxes grow to show their whole text in the fallback face, as labels that
// size themselves to their text do.
template <typename W> W* PlaceFitting(W* widget, int left, int top, int width, int height) {
    const QSize hint = widget->sizeHint();
    int needed = hint.width();
    if (auto* label = qobject_cast<QLabel*>(widget)) needed = TextWidth(label);
    widget->setGeometry(left, top, std::max(width, needed), std::max(height, hint.height()));
    return widget;
}

TLabel* NewLabel(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* label = new TLabel(text, parent);
    return PlaceFitting(label, left, top, width, height);
}

QCheckBox* NewCheck(QWidget* parent, const QString& text, int left, int top, int width,
                    int height) {
    auto* check = new QCheckBox(text, parent);
    return PlaceFitting(check, left, top, width, height);
}

// An edit box and its up-down arrows are one spin box spanning both rectangles of the fixed layout.
TSpinEdit* NewSpin(QWidget* parent, const QRect& edit, const QRect& arrows, int min, int max,
                   int position) {
    auto* spin = new TSpinEdit(min, max, position, parent);
    spin->setGeometry(edit.united(arrows));
    return spin;
}

QPushButton* NewButton(QWidget* parent, const QString& text, int left, int top, int width,
                       int height) {
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    // A translated text may be longer than the fixed layout's: the button grows to the right.
    return Place(button, left, top, std::max(width, button->sizeHint().width()), height);
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent),
      canvas_(std::make_shared<TCanvas>(kDesignImage.width(), kDesignImage.height())),
      engine_(canvas_), frameSettle_(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Skrivel5"));
    setFont(DesignFont(11));
    // The face and the text are the desktop's own colours, light or dark: the palette's.
    move(88, 79);
    resize(kDesignWidth, kDesignHeight);
    CreateControls();
    WireEvents();
    WireDesktop();
    WireClosing();
    NameControls();
    // Qt delivers resize events before the first activation: the proportions must be in place
    // before the first one is handled.
    CaptureLayoutRatios();
    PushSettings();
    frameSettle_->setSingleShot(true);
    frameSettle_->setInterval(kFrameSettleMs);
    connect(frameSettle_, &QTimer::timeout, this, [this] { Guarded([this] { FrameSettled(); }); });
}

TForm1::~TForm1() {
    // The window closes only after the engine and canvas are gone, and closing moves the focus
    // out of its controls: their handlers must not run then.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void TForm1::CreateControls() {
    // Created in the fixed layout's row order, which is also the tab order.
    Image1 = Place(new TImageControl(canvas_, this), kDesignImage.x(), kDesignImage.y(),
                   kDesignImage.width(), kDesignImage.height());
    ResetBtn = NewButton(this, tr("Clear"), 8, 416, 81, 25);
    ResetBtn->setFont(DesignFont(16));
    UndoBtn = NewButton(this, tr("Undo last draw"), 8, 256, 83, 25);
    SaveBtn = NewButton(this, tr("Save"), 8, 376, 81, 25);
    PrintBtn = NewButton(this, tr("Print"), 8, 336, 81, 25);
    RefreshBtn = NewButton(this, tr("Refresh"), 8, 296, 81, 25);

    PageControl1 = Place(new TPageControl(this), 8, 8, 177, 233);
    PageControl1->setFont(DesignFont(13, true));
    TabSheet1 = PageControl1->AddPage(tr("Pen"));
    TabSheet2 = PageControl1->AddPage(tr("Rotate draw"));
    TabSheet3 = PageControl1->AddPage(tr("Kaleidoscope"));
    TabSheet4 = PageControl1->AddPage(tr("Info"));
    // After the fixed layout's pages, which keep their places; the pattern's tab a picture, so
    // the tabs keep their two rows.
    CentreSheet = PageControl1->AddPage(tr("Centre"), true);
    PatternSheet = PageControl1->AddPage(tr("Pattern"), TPatternPage::CellIcon(10, 16), true);
    for (QWidget* sheet : {TabSheet1, TabSheet2, TabSheet3, TabSheet4, CentreSheet, PatternSheet})
        sheet->setFont(font());

    Label7 = NewLabel(TabSheet1, tr("Color:  "), 12, 18, 33, 13);
    Label8 = new TLabel(tr("Width:   "), TabSheet1);
    Label8->setFont(DesignFont(13));
    PlaceFitting(Label8, 12, 57, 46, 16);
    Label1 = NewLabel(TabSheet1, tr("Right click fill color"), 8, 96, 88, 13);
    ColorRect = Place(new TPanel(TabSheet1), 103, 10, 41, 23);
    WidthUD = NewSpin(TabSheet1, QRect(103, 50, 33, 21), QRect(136, 50, 12, 21), 1, 10, 3);
    Edit6 = WidthUD->Edit();
    FillColorRect = Place(new TPanel(TabSheet1), 103, 90, 41, 23);
    KeepCheck = NewCheck(TabSheet1, tr("Keep as drawn"), 8, 126, 150, 17);
    MirrorFillsCheck = NewCheck(TabSheet1, tr("Mirror fills"), 8, 150, 150, 17);

    Label4 = NewLabel(TabSheet2, tr("Rotate degrees "), 13, 26, 76, 13);
    Label3 = NewLabel(TabSheet2, tr("How many times?"), 13, 58, 83, 13);
    RotateDegUD = NewSpin(TabSheet2, QRect(104, 18, 33, 21), QRect(137, 18, 12, 21), 0, 360, 36);
    Edit2 = RotateDegUD->Edit();
    RotateTimesUD = NewSpin(TabSheet2, QRect(104, 53, 33, 21), QRect(137, 53, 12, 21), 0, 100, 9);
    Edit3 = RotateTimesUD->Edit();
    RotateCheck = NewCheck(TabSheet2, tr("Activate"), 13, 90, 60, 23);

    Label5 = Place(new TLabel(tr("First mirror angle from horizontal"), TabSheet3), 8, 16, 105, 33);
    Label5->setWordWrap(true);
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A translated text may need another line.
    Label5->resize(Label5->width(),
                   std::max(Label5->height(), Label5->heightForWidth(Label5->width())));
    Label6 = NewLabel(TabSheet3, tr("Angle between mirrors:  "), 8, 58, 113, 13);
    MirrorStartUD = NewSpin(TabSheet3, QRect(120, 18, 25, 21), QRect(145, 18, 12, 21), 0, 360, 15);
    Edit4 = MirrorStartUD->Edit();
    MirrorAngleUD = NewSpin(TabSheet3, QRect(120, 53, 25, 24), QRect(145, 53, 12, 21), 0, 180, 30);
    MirrorAngleUD->setFont(DesignFont(13));
    Edit5 = MirrorAngleUD->Edit();
    KaleidoscopeCheck = NewCheck(TabSheet3, tr("Activate"), 8, 80, 65, 17);
    Showborders = NewCheck(TabSheet3, tr("Show mirrors"), 8, 108, 137, 13);

    Memo1 = Place(new QPlainTextEdit(TabSheet4), 0, 0, 169, 185);
    Memo1->setPlainText(InfoText());
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on, as in every other control, instead of trapping the keyboard in the memo.
    Memo1->setTabChangesFocus(true);
    SetFixedBackground(Memo1, QPalette::Base, QPalette::Text, ColorToQColor(clYellow));

    CentreXLabel = NewLabel(CentreSheet, tr("Centre x:"), 13, 26, 60, 13);
    CentreYLabel = NewLabel(CentreSheet, tr("Centre y:"), 13, 58, 60, 13);
    CentreXUD = NewSpin(CentreSheet, QRect(90, 18, 45, 21), QRect(135, 18, 12, 21), 0,
                        kDesignImage.width() - 1, kDesignImage.width() / 2);
    CentreYUD = NewSpin(CentreSheet, QRect(90, 53, 45, 21), QRect(135, 53, 12, 21), 0,
                        kDesignImage.height() - 1, kDesignImage.height() / 2);
    CentreMiddleBtn = NewButton(CentreSheet, tr("Middle"), 13, 90, 81, 25);
    for (const auto& [label, box] : {std::pair{CentreXLabel, CentreXUD}, {CentreYLabel, CentreYUD}})
        box->move(std::max(box->x(), label->x() + TextWidth(label) + 1), box->y());

    PatternPage = new TPatternPage(PatternSheet);

    // The fallback face is wider than the layout's own: each box moves right where its label's
    // text runs on under it, and widens until its longest value shows, within its page.
    const std::pair<TLabel*, QWidget*> rows[] = {{Label7, ColorRect},     {Label8, WidthUD},
                                                 {Label1, FillColorRect}, {Label4, RotateDegUD},
                                                 {Label3, RotateTimesUD}, {Label6, MirrorAngleUD}};
    for (const auto& [label, control] : rows)
        control->move(std::max(control->x(), label->x() + TextWidth(label) + 1), control->y());
    // The pages fill the page control's stack, which lays them out only once shown.
    const int pageWidth = TabSheet1->parentWidget()->contentsRect().width();
    for (TSpinEdit* box : {WidthUD, RotateDegUD, RotateTimesUD, MirrorStartUD, MirrorAngleUD})
        box->FitRange(pageWidth - box->x());

    PageControl1->SetActivePage(3);
    KeepPanelWhole();
}

void TForm1::WireEvents() {
    // Every change of a setting reaches the engine before any handler that runs on it.
    for (TSpinEdit* box : {WidthUD, RotateDegUD, RotateTimesUD, MirrorStartUD, MirrorAngleUD})
        connect(box, &QSpinBox::valueChanged, this, &TForm1::PushSettings);
    // The two keeping switches change only what comes next: no redraw.
    for (QCheckBox* check :
         {RotateCheck, KaleidoscopeCheck, Showborders, KeepCheck, MirrorFillsCheck})
        connect(check, &QCheckBox::toggled, this, &TForm1::PushSettings);
    for (TPanel* swatch : {ColorRect, FillColorRect})
        connect(swatch, &TPanel::ColorChanged, this, &TForm1::PushSettings);

    connect(Image1, &TImageControl::MouseDown, this,
            [this](Qt::MouseButton b, int x, int y) { Guarded([&] { ImageMouseDown(b, x, y); }); });
    connect(Image1, &TImageControl::MouseMove, this,
            [this](int x, int y) { Guarded([&] { ImageMouseMove(x, y); }); });
    connect(Image1, &TImageControl::MouseUp, this,
            [this](Qt::MouseButton b, int x, int y) { Guarded([&] { ImageMouseUp(b, x, y); }); });

    const auto onClick = [this](QPushButton* button, void (TForm1::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    onClick(ResetBtn, &TForm1::ResetBtnClick);
    onClick(UndoBtn, &TForm1::UndoBtnClick);
    onClick(SaveBtn, &TForm1::SaveBtnClick);
    onClick(PrintBtn, &TForm1::PrintBtnClick);
    onClick(RefreshBtn, &TForm1::RefreshBtnClick);
    onClick(CentreMiddleBtn, &TForm1::CentreMiddleBtnClick);
    for (TSpinEdit* box : {CentreXUD, CentreYUD})
        connect(box, &QSpinBox::valueChanged, this,
                [this] { Guarded([&] { CentreBoxChange(); }); });

    // Leaving any rotation or kaleidoscope box, or ticking either Activate box, redraws.
    for (TSpinEdit* box : {RotateDegUD, RotateTimesUD, MirrorStartUD, MirrorAngleUD})
        connect(box, &TSpinEdit::Exit, this, [this] { Guarded([&] { RefreshBtnClick(); }); });
    for (QCheckBox* check : {RotateCheck, KaleidoscopeCheck})
        connect(check, &QCheckBox::clicked, this, [this] { Guarded([&] { RefreshBtnClick(); }); });
    connect(Showborders, &QCheckBox::clicked, this,
            [this] { Guarded([&] { ShowbordersClick(); }); });
    // The pattern's values as every other setting's: taken at once, redrawn once entered.
    connect(PatternPage, &TPatternPage::Changed, this, &TForm1::PushSettings);
    connect(PatternPage, &TPatternPage::Committed, this,
            [this] { Guarded([&] { RefreshBtnClick(); }); });

    const auto colorClick = [this](QObject* sender) {
        return [this, sender] { Guarded([&] { PenColorBtnClick(sender); }); };
    };
    connect(Label7, &TLabel::Click, this, colorClick(Label7));
    connect(ColorRect, &TPanel::Click, this, colorClick(ColorRect));
    connect(FillColorRect, &TPanel::Click, this, colorClick(FillColorRect));
}

void TForm1::CaptureLayoutRatios() {
    engine_.CaptureLayoutRatios(kDesignImage, QSize(kDesignWidth, kDesignHeight));
}

// ---- settings ----

TDrawSettings TForm1::CurrentSettings() const {
    TDrawSettings s;
    s.Pen = {ColorRect->Color(), WidthUD->Position(), FillColorRect->Color()};
    s.Rotation = {RotateDegUD->Position(), RotateTimesUD->Position(), RotateCheck->isChecked()};
    s.Kaleidoscope = {MirrorStartUD->Position(), MirrorAngleUD->Position(),
                      KaleidoscopeCheck->isChecked()};
    s.Guides = {Showborders->isChecked()};
    s.Keep = {KeepCheck->isChecked(), MirrorFillsCheck->isChecked()};
    s.Pattern = PatternPage->Settings();
    return s;
}

void TForm1::PushSettings() {
    engine_.SetSettings(CurrentSettings());
    DescribeCanvas();
}

// ---- start-up and window events ----

bool TForm1::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A window manager reports a changed frame with a move, or with nothing at all.
    if (event->type() == QEvent::Move) {
        Guarded([this] { FollowFrame(); });
        frameSettle_->start();
    } else if (event->type() == QEvent::WindowStateChange) {
        frameSettle_->start();
    }
    // The start-up work belongs to the first activation only: dialogs, other programs and
    // minimising activate the window again. A compositor may never activate a window it did
    // not choose to focus, so the shown window starts up once it has settled in any case.
    if (event->type() == QEvent::Show && !startedUp_) frameSettle_->start();
    if (event->type() == QEvent::WindowActivate) StartUp();
    return handled;
}

void TForm1::StartUp() {
    if (startedUp_) return;
    startedUp_ = true;
    Guarded([this] { FormActivate(); });
    // The window is up at its size: room made ahead for its canvas that no resize took goes.
    TCanvas::ReleasePreparedRoom();
}

void TForm1::FormActivate() {
    // The layout proportions were taken from the fixed layout when the window was built.
    setWindowState(windowState() | Qt::WindowMaximized);
    engine_.ClearImage();
    // Qt paints every widget double-buffered already.
    engine_.InitStrokes();
    ColorRect->SetColor(clBlue);
    FillColorRect->SetColor(clRed);
    // The caption is spread over the maximised window's width and measured by its frame, both
    // known once the window system has answered the maximise and gone quiet.
    captionPending_ = true;
    frameSettle_->start();
    // Asked once the window is up and maximised.
    QTimer::singleShot(0, this, [this] { Guarded([this] { OfferRecovery(); }); });
}

void TForm1::BuildCaption() {
    captionPending_ = false;
    captionBuilt_ = true;
    captionWidth_ = width();
    captionFrame_ = WindowFrame();
    MakeCaption(kApplicationTitle, Attribution(), this, TSystemCaptionMetrics(captionFrame_));
    // A title bar the program draws itself, as on a Wayland compositor, shows the new caption
    // only with the next picture of the window.
    update();
}

QMargins TForm1::WindowFrame() const {
    // The window's own query, not the copy the widget took at the last move or resize.
    const QWindow* window = windowHandle();
    return window ? window->frameMargins() : QMargins();
}

QSize TForm1::OuterSize() const {
    return size().grownBy(WindowFrame());
}

void TForm1::FollowFrame() {
    KeepDesignOuterSize();
    if (engine_.CanvasPlace(OuterSize()) != Image1->geometry()) FormResize();
}

// The fixed layout's window size is the outer size, but the frame is known only once the window
// manager has framed the window. The client size follows the frame for as long as the window
// keeps the size fitted to the last frame, so a size the user chose stays.
void TForm1::KeepDesignOuterSize() {
    if (windowState() != Qt::WindowNoState || !isVisible()) return;
    const QMargins frame = WindowFrame();
    if (frame == designFrame_ || size() != DesignClientSize(designFrame_)) return;
    designFrame_ = frame;
    resize(DesignClientSize(frame));
}

void TForm1::FrameSettled() {
    FollowFrame();
    if (!startedUp_) {
        if (isVisible()) StartUp();
        return;
    }
    // Blanks spread over another width would push the attribution out of sight, or the title
    // with it, so the caption is spread again over every settled size and frame.
    if (captionPending_ ||
        (captionBuilt_ && (captionWidth_ != width() || captionFrame_ != WindowFrame())))
        BuildCaption();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Guarded([this] { FormResize(); });
    frameSettle_->start();
}

void TForm1::FormResize() {
    const QRect place = engine_.CanvasPlace(OuterSize());
    // The wait cursor only over a window on the screen: the resizes that come as the window is
    // first shown and framed have nobody to show it to, and loading the cursor then held up
    // the first frame by milliseconds.
    std::optional<THourGlass> hourGlass;
    if (const QWindow* window = windowHandle(); window && window->isExposed()) hourGlass.emplace();
    try {
        engine_.CanvasResized(place.width(), place.height());
    } catch (const EOutOfMemory&) {
        // The old canvas and drawing stay as they were; a size is reported once, not at every
        // resize event that asks for it again.
        if (place.size() == failedCanvas_) return;
        failedCanvas_ = place.size();
        throw;
    }
    failedCanvas_ = QSize();
    Image1->setGeometry(place);
    ShowCentre();
    DescribeCanvas();
}

// ---- canvas pointer input ----

void TForm1::ImageMouseDown(Qt::MouseButton button, int x, int y) {
    if (button == Qt::LeftButton && (Image1->PressModifiers() & Qt::ControlModifier) &&
        !engine_.Drawing()) {
        movingCentre_ = true;
        Image1->setCursor(Qt::CrossCursor);
        engine_.SetSymmetryCentre({x, y});
        ShowCentre();
        return;
    }
    if (button == Qt::LeftButton) {
        engine_.DeriveMirrorFan();
        // Leaving a rotation or kaleidoscope box redraws the drawing here, before the stroke.
        RefreshBtn->setFocus(Qt::MouseFocusReason);
        // Taken again if the last report of memory running out used it.
        TApplication::KeepReserve();
        engine_.BeginStroke(x, y);
    } else if (button == Qt::RightButton || button == Qt::MiddleButton) {
        engine_.FillAt(x, y);
    }
    DescribeCanvas();
}

void TForm1::ImageMouseMove(int x, int y) {
    if (movingCentre_) {
        engine_.SetSymmetryCentre({x, y});
        ShowCentre();
        return;
    }
    engine_.AddPoint(x, y);
}

void TForm1::ImageMouseUp(Qt::MouseButton button, int x, int y) {
    if (button == Qt::LeftButton && movingCentre_) {
        movingCentre_ = false;
        Image1->unsetCursor();
        engine_.SetSymmetryCentre({x, y});
        ShowCentre();
        return;
    }
    if (button == Qt::LeftButton) engine_.EndStroke();
    DescribeCanvas();
}

// ---- the symmetry centre ----

void TForm1::ShowCentre() {
    const QPoint centre = engine_.SymmetryCentre();
    const QSignalBlocker blockX(CentreXUD), blockY(CentreYUD);
    CentreXUD->setRange(0, std::max(canvas_->Width() - 1, 0));
    CentreYUD->setRange(0, std::max(canvas_->Height() - 1, 0));
    CentreXUD->setValue(centre.x());
    CentreYUD->setValue(centre.y());
}

void TForm1::CentreBoxChange() {
    // Typed at the canvas centre, the centre is not moved: drawings stay as they were.
    const QPoint at(CentreXUD->Position(), CentreYUD->Position());
    if (at != engine_.SymmetryCentre()) engine_.SetSymmetryCentre(at);
}

void TForm1::CentreMiddleBtnClick() {
    engine_.ResetSymmetryCentre();
    ShowCentre();
}

// ---- commands ----

void TForm1::PenColorBtnClick(QObject* sender) {
    auto* panel = qobject_cast<TPanel*>(sender);
    if (!panel) return;
    ColorDialog1.Color = panel->Color();
    if (ColorDialog1.Execute(this)) panel->SetColor(ColorDialog1.Color);
}

// Redraws show the hourglass; Clear is quick and shows none. A redraw takes the fills away.
void TForm1::RefreshBtnClick() {
    THourGlass hourGlass;
    engine_.RedrawAll();
    DescribeCanvas();
}
void TForm1::UndoBtnClick() {
    THourGlass hourGlass;
    engine_.Undo();
    DescribeCanvas();
}
void TForm1::RedoClick() {
    THourGlass hourGlass;
    engine_.Redo();
    DescribeCanvas();
}
void TForm1::ResetBtnClick() {
    engine_.Clear();
    DescribeCanvas();
}
void TForm1::ShowbordersClick() {
    THourGlass hourGlass;
    engine_.RedrawAll();
    DescribeCanvas();
}

} // namespace skrivel

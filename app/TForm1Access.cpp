// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ApplicationInfo.h"
#include "app/TForm1.h"
#include "widgets/TControls.h"
#include "widgets/TImageControl.h"
#include "widgets/TPageControl.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace skrivel {

namespace {
// A label's text as a control's name: without the colon and blanks that set it off on screen.
QString NameFrom(const QLabel* label) {
    QString name = label->text().trimmed();
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}
} // namespace

void TForm1::NameControls() {
    // The caption spreads its two texts with blanks; a screen reader hears them once.
    setAccessibleName(tr("%1 - %2").arg(kApplicationTitle, Attribution()));

    const std::pair<TLabel*, QWidget*> buddies[] = {
        {Label7, ColorRect},     {Label8, WidthUD},         {Label1, FillColorRect},
        {Label4, RotateDegUD},   {Label3, RotateTimesUD},   {Label5, MirrorStartUD},
        {Label6, MirrorAngleUD}, {CentreXLabel, CentreXUD}, {CentreYLabel, CentreYUD}};
    for (const auto& [label, control] : buddies) {
        label->setBuddy(control);
        control->setAccessibleName(NameFrom(label));
        // The blanks that keep the label's text off its control are not read out.
        label->setAccessibleName(label->text().trimmed());
    }
    // The first label says only "Color": the swatch sets the pen's.
    ColorRect->setAccessibleName(tr("Pen color"));
    ColorRect->setAccessibleDescription(tr("Opens the color picker for the pen"));
    FillColorRect->setAccessibleDescription(
        tr("Opens the color picker for the fill of right and middle clicks"));

    // Both pages have a box called "Activate": each is named for its page.
    RotateCheck->setAccessibleName(tr("Activate rotate draw"));
    KaleidoscopeCheck->setAccessibleName(tr("Activate kaleidoscope"));

    PageControl1->setAccessibleName(tr("Settings"));
    Image1->setAccessibleName(tr("Canvas"));
    DescribeCanvas();
    Memo1->setAccessibleName(tr("Info text"));
    CentreMiddleBtn->setAccessibleDescription(
        tr("Puts the centre of rotation and mirrors back in the middle of the canvas"));
}

void TForm1::DescribeCanvas() {
    const auto count = [](int n, const QString& none, const QString& one, const QString& many) {
        return n == 0 ? none : n == 1 ? one : many.arg(n);
    };
    const QString strokes =
        count(engine_.StrokeCount(), tr("no strokes"), tr("one stroke"), tr("%1 strokes"));
    const QString fills =
        count(engine_.FillsShown(), tr("no fills"), tr("one fill"), tr("%1 fills"));
    const bool rotating = RotateCheck->isChecked(), mirroring = KaleidoscopeCheck->isChecked();
    const QString symmetry = rotating && mirroring ? tr("rotate draw and kaleidoscope on")
                             : rotating            ? tr("rotate draw on")
                             : mirroring           ? tr("kaleidoscope on")
                                                   : tr("no rotation or mirrors");
    const QString description =
        tr("%1 and %2; %3.").arg(strokes, fills, symmetry) + QLatin1Char(' ') +
        tr("Drag with the left mouse button to draw; click with the right or middle button to "
           "fill an area");
    Image1->setAccessibleDescription(description);
}

} // namespace skrivel

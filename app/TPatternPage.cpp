// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TPatternPage.h"

#include "drawing/TPatternGroup.h"
#include "raster/TCanvas.h"
#include "widgets/TControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QSignalBlocker>

#include <algorithm>
#include <vector>

namespace skrivel {

namespace {

// Lays out the pattern controls at fixed coordinates and carries their values to and from
// TPatternSettings: Settings() reads the controls, Show() fills them with their signals blocked.
// An edit emits Changed as the value moves and Committed once it is entered, so a listener can
// follow the first and keep heavier work for the second. A group's row in the box doubles as its
// id, in the settings as in the drawing of its icon. The icons come last, from an event filter on
// the group box that takes itself off again.
TLabel* Label(QWidget* page, const QString& text, int left, int top) {
    auto* label = new TLabel(text, page);
    label->move(left, top);
    label->adjustSize();
    return label;
}

TSpinEdit* Spin(QWidget* page, int left, int top, int min, int max, int value) {
    auto* spin = new TSpinEdit(min, max, value, page);
    spin->setGeometry(left, top, 52, 21);
    return spin;
}

} // namespace

TPatternPage::TPatternPage(QWidget* page) : QObject(page) {
    ActivateCheck = new QCheckBox(tr("Activate"), page);
    ActivateCheck->move(8, 8);
    ActivateCheck->adjustSize();
    GroupBox = new QComboBox(page);
    GroupBox->setGeometry(8, 34, 150, 26);
    GroupBox->setIconSize(QSize(20, 20));
    for (int g = 0; g < kPatternGroupCount; ++g) {
        const auto id = TPatternGroupId(g);
        const QString name = QString::fromLatin1(TPatternGroup::Name(id).data(),
                                                 qsizetype(TPatternGroup::Name(id).size()));
        const QString text = TPatternGroup::LatticeOf(id) == TLatticeKind::Frieze
                                 ? tr("%1 (frieze)").arg(name)
                                 : name;
        // Rows go in by rising id with no gaps, because the other methods read currentIndex() as
        // the group and not the item data stored here.
        GroupBox->addItem(text, g);
    }
    GroupBox->installEventFilter(this);
    GroupBox->setAccessibleName(tr("Group"));
    SizeLabel = Label(page, tr("Cell size"), 8, 72);
    SizeUD = Spin(page, 106, 68, 8, 2000, 100);
    SecondLabel = Label(page, tr("Second length"), 8, 100);
    SecondUD = Spin(page, 106, 96, 8, 2000, 100);
    AngleLabel = Label(page, tr("Angle"), 8, 128);
    AngleUD = Spin(page, 106, 124, 15, 165, 60);
    // The boxes right of the longest label, as translated, within the page.
    int left = 106;
    for (TLabel* label : {SizeLabel, SecondLabel, AngleLabel})
        left = std::max(left, label->x() + label->width() + 6);
    // The pages fill the page control's stack, which lays them out only once shown.
    const int pageWidth = page->parentWidget() ? page->parentWidget()->contentsRect().width() : 169;
    // With no label reaching past 106 and a page 169 wide, 169 - 106 - 4 = 59 is cut to 52; a
    // label ending at 118 moves left to 124 and gives 41.
    const int width = std::clamp(pageWidth - left - 4, 36, 52);
    for (TSpinEdit* box : {SizeUD, SecondUD, AngleUD})
        box->setGeometry(left, box->y(), width, box->height());
    SizeUD->setAccessibleName(SizeLabel->text());
    SecondUD->setAccessibleName(SecondLabel->text());
    AngleUD->setAccessibleName(AngleLabel->text());
    EnableLengths();

    // Connected only now: adding the first row to the empty group box already changed its index,
    // and that must not be reported as an edit.
    connect(ActivateCheck, &QCheckBox::toggled, this, &TPatternPage::Changed);
    // toggled also follows setChecked() from code, clicked only a user's click, and it comes after
    // toggled, so Changed precedes Committed.
    connect(ActivateCheck, &QCheckBox::clicked, this, &TPatternPage::Committed);
    // The boxes are enabled for the new group before Changed goes out, so listeners find the page
    // already consistent.
    connect(GroupBox, &QComboBox::currentIndexChanged, this, [this] {
        EnableLengths();
        emit Changed();
    });
    // activated is sent even when the user picks the current row again, so Committed can come
    // without a Changed before it.
    connect(GroupBox, &QComboBox::activated, this, &TPatternPage::Committed);
    for (TSpinEdit* box : {SizeUD, SecondUD, AngleUD}) {
        connect(box, &QSpinBox::valueChanged, this, &TPatternPage::Changed);
        connect(box, &TSpinEdit::Exit, this, &TPatternPage::Committed);
    }
}

// The base class returns false, so the Show event still reaches the group box.
bool TPatternPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GroupBox && event->type() == QEvent::Show) AddIcons();
    return QObject::eventFilter(watched, event);
}

void TPatternPage::AddIcons() {
    if (iconsAdded_) return;
    iconsAdded_ = true;
    GroupBox->removeEventFilter(this);
    for (int g = 0; g < GroupBox->count(); ++g)
        GroupBox->setItemIcon(g, CellIcon(g, 20));
}

// An empty selection has index -1 and reads as group 0. The narrowing casts rely on the ranges
// given to the boxes: up to 2000 in 16 bits, up to 165 in 8.
TPatternSettings TPatternPage::Settings() const {
    TPatternSettings s;
    s.Active = ActivateCheck->isChecked();
    s.Group = std::uint8_t(std::max(0, GroupBox->currentIndex()));
    s.CellSize = std::uint16_t(SizeUD->Position());
    s.SecondLength = std::uint16_t(SecondUD->Position());
    s.Angle = std::uint8_t(AngleUD->Position());
    return s;
}

void TPatternPage::Show(const TPatternSettings& s) {
    // The blockers last until the method returns, so the group box's own handler does not run
    // either, which is why EnableLengths() is called by hand below.
    const QSignalBlocker a(ActivateCheck), g(GroupBox), c(SizeUD), d(SecondUD), e(AngleUD);
    ActivateCheck->setChecked(s.Active);
    // A group number past the end selects the last row.
    GroupBox->setCurrentIndex(std::min<int>(s.Group, kPatternGroupCount - 1));
    SizeUD->setValue(s.CellSize);
    SecondUD->setValue(s.SecondLength);
    AngleUD->setValue(s.Angle);
    EnableLengths();
}

// Disabling leaves a box's value alone: Settings() still reports it, and it is there again when a
// group that uses it is chosen.
void TPatternPage::EnableLengths() {
    const auto id = TPatternGroupId(std::max(0, GroupBox->currentIndex()));
    const bool second = TPatternGroup::UsesSecondLength(id), angle = TPatternGroup::UsesAngle(id);
    SecondLabel->setEnabled(second);
    SecondUD->setEnabled(second);
    AngleLabel->setEnabled(angle);
    AngleUD->setEnabled(angle);
}

QIcon TPatternPage::CellIcon(int group, int size) {
    // Drawn at four times the size and scaled down, so the thin motif still shows.
    const int big = 4 * size;
    TCanvas canvas(big, big);
    canvas.SetBrushColor(clWhite);
    canvas.FillRect(0, 0, big, big);
    TPatternSettings settings;
    settings.Group = std::uint8_t(group);
    // For size 20 the canvas is 80 wide, the cell 40, the second length 30 and the anchor at (20,
    // 20), so parts of the neighbouring cells show round the middle one.
    settings.CellSize = std::uint16_t(big / 2);
    settings.SecondLength = std::uint16_t(big * 3 / 8);
    settings.Angle = 70;
    const TPatternGroup pattern = PatternGroupOf(settings);
    const QPoint anchor(big / 4, big / 4);
    const TPatternGuideLines guides = PatternGuides(pattern, anchor, QSize(big, big));
    canvas.DrawLines(guides.Cells, {1, clGray});
    // A small flag with no symmetry of its own, inside the cell at the anchor.
    const int u = std::max(1, big / 32);
    std::vector<TLine> motif = {{anchor + QPoint(2 * u, 2 * u), anchor + QPoint(2 * u, 9 * u)},
                                {anchor + QPoint(2 * u, 2 * u), anchor + QPoint(7 * u, 3 * u)},
                                {anchor + QPoint(7 * u, 3 * u), anchor + QPoint(2 * u, 5 * u)}};
    AppendPatternImages({&pattern, anchor, QSize(big, big), 4}, motif, 0);
    // Drawn after the cell lines, so the motif lies on top of them.
    canvas.DrawLines(motif, {std::max(2, u), clBlue});
    return QIcon(QPixmap::fromImage(
        canvas.Image().scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

} // namespace skrivel

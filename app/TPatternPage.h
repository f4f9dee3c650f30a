// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/TDrawSettings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QIcon;

namespace skrivel {

class TLabel;
class TSpinEdit;

// The Pattern page: whether to draw under a wallpaper or frieze group, which group (each with a
// picture of its cell), the cell size and, where the group's cell allows them, the second length
// and the angle.
class TPatternPage : public QObject {
    Q_OBJECT
public:
    // Builds the controls on the page.
    explicit TPatternPage(QWidget* page);

    TPatternSettings Settings() const;
    // Shows the settings without reporting a change.
    void Show(const TPatternSettings& settings);

    QCheckBox* ActivateCheck;
    QComboBox* GroupBox;
    TSpinEdit* SizeUD;
    TSpinEdit* SecondUD;
    TSpinEdit* AngleUD;

    // A picture of the group's cell: a motif drawn under the group, the cell's outline round it.
    static QIcon CellIcon(int group, int size);

signals:
    // A value changed: the engine takes the settings.
    void Changed();
    // A value was entered (a box left, the group chosen, Activate clicked): the picture is
    // rebuilt.
    void Committed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The second length and the angle only for the cells that have them.
    void EnableLengths();
    // The cells' pictures, drawn when the group box is first shown rather than at start.
    void AddIcons();
    bool iconsAdded_ = false;

    TLabel* SizeLabel;
    TLabel* SecondLabel;
    TLabel* AngleLabel;
};

} // namespace skrivel

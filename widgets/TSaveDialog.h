// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <utility>

class QWidget;

namespace skrivel {

// The save-file dialog. Execute opens it on FileName (the name confirmed last time, empty at
// first) and returns true when the user confirms a name, leaving it in FileName. An existing
// file is chosen without a question; a name typed without an extension gets that of the type
// selected (its first pattern's, DefaultExt for a type without one).
class TSaveDialog {
public:
    TSaveDialog() = default;
    TSaveDialog(QString defaultExt, QString filter)
        : DefaultExt(std::move(defaultExt)), Filter(std::move(filter)) {}

    // Without the dot.
    QString DefaultExt;
    // Pairs of shown text and patterns, all separated by '|': "Bitmaps|*.bmp;*.dib|All|*".
    QString Filter;
    QString FileName;
    // The type selected, 1 for the first: the one the dialog opens on and, after a confirmed
    // Execute, the one the user chose.
    int FilterIndex = 1;

    bool Execute(QWidget* parent);

    // Where the dialog opens before a name has been chosen: the user's pictures folder as the
    // desktop names it, or the home folder where there is none.
    static QString StartFolder();
    static constexpr QSize kLeastSize{760, 480};

    // Filter as the dialog's name filters: "Bitmaps (*.bmp *.dib)", "All (*)".
    static QStringList NameFilters(const QString& filter);
    // The extension the type at index (1 for the first) adds: its first pattern's ("png" of
    // "*.png"), else DefaultExt.
    QString ExtensionOf(int filterIndex) const;
};

} // namespace skrivel

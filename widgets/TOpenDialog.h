// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <utility>

class QWidget;

namespace skrivel {

// The open-file dialog. Execute opens it on FileName (the name opened last, empty at first) and
// returns true when the user picks an existing file, leaving it in FileName.
class TOpenDialog {
public:
    TOpenDialog() = default;
    explicit TOpenDialog(QString filter) : Filter(std::move(filter)) {}

    // As TSaveDialog's: pairs of shown text and patterns, all separated by '|'.
    QString Filter;
    QString FileName;

    bool Execute(QWidget* parent);
};

} // namespace skrivel

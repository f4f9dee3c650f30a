// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace skrivel {

// A modal progress bar with a Cancel button over work that goes on elsewhere. Execute shows
// it with Text, asking Progress (0 to 1) and Finished a few times a second while the events
// go on, and returns true once Finished says so, false when the user cancels first.
class TProgressDialog {
public:
    QString Text;
    std::function<double()> Progress;
    std::function<bool()> Finished;
    // How often it asks, in milliseconds.
    int PollMs = 50;

    bool Execute(QWidget* parent);
};

} // namespace skrivel

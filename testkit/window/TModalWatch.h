// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class QWidget;

namespace skrivel {

// While alive, watches for modal dialogs so that a test never blocks on one. Each action given
// to Next runs once, on the next modal dialog that opens, from inside its event loop. A message
// box with no action waiting is answered (Yes where it asks, else OK) and its text kept; any
// other dialog with no action waiting is left to the test, or rejected and noted with
// rejectOthers.
class TModalWatch {
public:
    explicit TModalWatch(bool rejectOthers = false);
    TModalWatch(const TModalWatch&) = delete;
    TModalWatch& operator=(const TModalWatch&) = delete;

    void Next(std::function<void(QWidget* modal)> action);

    QStringList Texts;
    QList<QMessageBox::Icon> Icons;
    QStringList OtherDialogs;

private:
    void Poll();

    bool rejectOthers_;
    std::deque<std::function<void(QWidget*)>> actions_;
    QTimer timer_;
};

} // namespace skrivel

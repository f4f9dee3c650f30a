// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TProgressDialog.h"

#include "widgets/TApplication.h"

#include <QCursor>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>

namespace skrivel {

bool TProgressDialog::Execute(QWidget* parent) {
    constexpr int kSteps = 1000;
    QProgressDialog dialog(Text, QProgressDialog::tr("Cancel"), 0, kSteps, parent);
    dialog.setWindowTitle(TApplication::Title);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Shown at once: it is only asked for when the work is known to be long.
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);
    bool finished = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (Finished && Finished()) {
            finished = true;
            dialog.accept();
            return;
        }
        if (Progress) dialog.setValue(std::clamp(int(Progress() * kSteps), 0, kSteps - 1));
    });
    poll.start(PollMs);
    // An arrow over the dialog, whatever the work's wait cursor: Cancel is there to be clicked.
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    dialog.exec();
    QGuiApplication::restoreOverrideCursor();
    poll.stop();
    return finished && !dialog.wasCanceled();
}

} // namespace skrivel

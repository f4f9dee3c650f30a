// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TForm1.h"

#include "app/ApplicationInfo.h"
#include "widgets/TControls.h"

#include "widgets/TApplication.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

#include <functional>

namespace skrivel {

QList<QKeySequence> TForm1::RedoKeys() {
    return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)};
}

void TForm1::WireDesktop() {
    setWindowIcon(ApplicationIcon());

    ResetBtn->setToolTip(tr("Clear the canvas; Undo brings the strokes back"));
    ColorRect->setToolTip(tr("Pen color: click, or press Space, to choose another"));
    FillColorRect->setToolTip(
        tr("Fill color for right and middle clicks: click, or press Space, to choose "
           "another"));

    // A shortcut clicks its button, so it runs exactly what the click runs, unless it is given
    // work of its own. Text boxes keep their own editing keys: they claim them before the
    // window's shortcuts see them.
    const auto command = [this](QPushButton* button, QKeySequence::StandardKey key,
                                const QString& hint, std::function<void()> run = {}) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, button, [button, run] {
            // A modal dialog owns the keyboard until it closes; Qt sees to it, and so do we.
            if (QApplication::activeModalWidget()) return;
            if (run)
                Guarded(run);
            else
                button->click();
        });
        button->setToolTip(QStringLiteral("%1 (%2)").arg(
            hint, shortcut->key().toString(QKeySequence::NativeText)));
    };
    command(UndoBtn, QKeySequence::Undo,
            tr("Take back the last stroke or Clear; Ctrl+Shift+Z or Ctrl+Y brings it "
               "back"));
    // Redo has no button in the fixed layout: both of the desktops' usual keys reach it.
    for (const QKeySequence& key : RedoKeys()) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (!QApplication::activeModalWidget()) Guarded([this] { RedoClick(); });
        });
    }
    command(RefreshBtn, QKeySequence::Refresh,
            tr("Draw every stroke again with the current settings"));
    command(PrintBtn, QKeySequence::Print, tr("Print the canvas"));
    command(SaveBtn, QKeySequence::Save,
            tr("Save the canvas as a BMP or PNG file, the lines as SVG, or the "
               "drawing to open again"),
            // A drawing with a file of its own goes straight back to it.
            [this] { SaveClick(); });
    // The keys without a button of their own are named where a user looks for them: beside
    // Save, and in the Info text's hint with every other key.
    const auto key = [](const QKeySequence& keys) {
        return keys.toString(QKeySequence::NativeText);
    };
    const QString saveAs = key(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    const QString open = key(QKeySequence::Open);
    // A hint shows a line break as one; a long line would run across the screen.
    SaveBtn->setToolTip(SaveBtn->toolTip() + QLatin1Char('\n') +
                        tr("%1 asks for a new name; %2 opens a drawing").arg(saveAs, open));
    Memo1->setToolTip(
        tr("Keys:\n%1 opens a drawing\n%2 saves\n%3 saves under a new name\n%4 takes back\n%5 "
           "or %6 brings back\n%7 draws every stroke again\n%8 prints\n%9 quits")
            .arg(open, key(QKeySequence::Save), saveAs, key(QKeySequence::Undo), key(RedoKeys()[0]),
                 key(RedoKeys()[1]), key(QKeySequence::Refresh), key(QKeySequence::Print),
                 key(Qt::CTRL | Qt::Key_Q)));
    WireDocument();
}

} // namespace skrivel

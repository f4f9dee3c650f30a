// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TQuestion.h"

#include "widgets/TApplication.h"

#include <QPushButton>

namespace skrivel {

QMessageBox::StandardButton AskQuestion(QWidget* parent, const QString& text,
                                        const std::vector<TAnswer>& answers,
                                        QMessageBox::StandardButton defaultAnswer,
                                        QMessageBox::StandardButton escapeAnswer) {
    QMessageBox box(QMessageBox::Question, TApplication::Title, text, QMessageBox::NoButton,
                    parent);
    for (const TAnswer& answer : answers) {
        QPushButton* button = box.addButton(answer.Button);
        if (!answer.Text.isEmpty()) button->setText(answer.Text);
    }
    box.setDefaultButton(defaultAnswer);
    box.setEscapeButton(escapeAnswer);
    box.exec();
    const auto chosen = box.standardButton(box.clickedButton());
    // Closed by the window manager without a button: the same as Escape.
    return chosen == QMessageBox::NoButton ? escapeAnswer : chosen;
}

} // namespace skrivel

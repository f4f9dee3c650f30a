// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>

#include <utility>
#include <vector>

class QWidget;

namespace skrivel {

// A question in a message box titled with the application title. Each answer is a standard
// button, shown with its own text where one is given; Enter gives the default answer and
// Escape the escape answer. Returns the answer chosen.
struct TAnswer {
    QMessageBox::StandardButton Button;
    QString Text = {};
};

QMessageBox::StandardButton AskQuestion(QWidget* parent, const QString& text,
                                        const std::vector<TAnswer>& answers,
                                        QMessageBox::StandardButton defaultAnswer,
                                        QMessageBox::StandardButton escapeAnswer);

} // namespace skrivel

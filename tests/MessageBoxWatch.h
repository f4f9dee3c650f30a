#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

// While alive, answers every message box that opens (Yes where it asks, else OK) and keeps its
// text, so a test sees error reports and questions without blocking on them. Other modal
// dialogs are left to the test, or closed and noted with rejectOthers.
class MessageBoxWatch {
public:
    explicit MessageBoxWatch(bool rejectOthers = false) {
        QObject::connect(&timer_, &QTimer::timeout, [this, rejectOthers] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                Texts << box->text();
                Icons << box->icon();
                if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->accept();
            } else if (rejectOthers) {
                OtherDialogs << QString::fromLatin1(modal->metaObject()->className());
                if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            }
        });
        timer_.start(10);
    }

    QStringList Texts;
    QList<QMessageBox::Icon> Icons;
    QStringList OtherDialogs;

private:
    QTimer timer_;
};

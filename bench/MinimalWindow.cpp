// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The start-up baseline: a minimal Qt Widgets window with the program's controls in the
// program's places, as a plain Qt program would make it: Widgets alone linked, no settings,
// translations, recovery, printing or engine. A white canvas where the program's is. A while
// after the canvas was first painted it prints "ready" and where the canvas is on the screen,
// as the latency bench's windows do.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace {

QFont Face(int pixelHeight, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

class TCanvas : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::white);
        if (reported_) return;
        reported_ = true;
        // Once the window manager has placed the window.
        QTimer::singleShot(1500, this, [this] {
            const QPoint global = mapToGlobal(QPoint(0, 0));
            std::printf("ready %d %d %d %d\n", global.x(), global.y(), width(), height());
            std::fflush(stdout);
        });
    }

private:
    bool reported_ = false;
};

template <typename W> W* Place(W* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Skrivel5"));
    window.setFont(Face(11));
    window.move(88, 79);
    window.resize(640, 483);
    Place(new TCanvas(&window), 200, 12, 425, 425)->setAttribute(Qt::WA_OpaquePaintEvent);
    const std::pair<const char*, int> buttons[] = {
        {"Clear", 416}, {"Undo last draw", 256}, {"Save", 376}, {"Print", 336}, {"Refresh", 296}};
    for (const auto& [text, top] : buttons)
        Place(new QPushButton(QString::fromLatin1(text), &window), 8, top, 83, 25);
    auto* pages = Place(new QTabWidget(&window), 8, 8, 177, 233);
    pages->setFont(Face(13, true));
    const char* names[] = {"Pen", "Rotate draw", "Kaleidoscope", "Info"};
    QWidget* page[4];
    for (int i = 0; i < 4; ++i) {
        page[i] = new QWidget;
        page[i]->setFont(window.font());
        pages->addTab(page[i], QString::fromLatin1(names[i]));
    }
    const auto label = [](QWidget* on, const char* text, int left, int top) {
        Place(new QLabel(QString::fromLatin1(text), on), left, top, 100, 16);
    };
    const auto spin = [](QWidget* on, int left, int top, int low, int high, int value) {
        auto* box = Place(new QSpinBox(on), left, top, 45, 21);
        box->setRange(low, high);
        box->setValue(value);
    };
    const auto check = [](QWidget* on, const char* text, int left, int top) {
        Place(new QCheckBox(QString::fromLatin1(text), on), left, top, 150, 17);
    };
    label(page[0], "Color:", 12, 18);
    label(page[0], "Width:", 12, 57);
    label(page[0], "Right click fill color", 8, 96);
    spin(page[0], 103, 50, 1, 10, 3);
    check(page[0], "Keep as drawn", 8, 126);
    check(page[0], "Mirror fills", 8, 150);
    label(page[1], "Rotate degrees", 13, 26);
    label(page[1], "How many times?", 13, 58);
    spin(page[1], 104, 18, 0, 360, 36);
    spin(page[1], 104, 53, 0, 100, 9);
    check(page[1], "Activate", 13, 90);
    label(page[2], "First mirror angle", 8, 16);
    label(page[2], "Angle between mirrors:", 8, 58);
    spin(page[2], 120, 18, 0, 360, 15);
    spin(page[2], 120, 53, 0, 180, 30);
    check(page[2], "Activate", 8, 80);
    check(page[2], "Show mirrors", 8, 108);
    auto* memo = Place(new QPlainTextEdit(page[3]), 0, 0, 169, 185);
    memo->setPlainText(QStringLiteral("A few lines of help text, as the program's info page."));
    pages->setCurrentIndex(3);
    // The program's window maximises as it starts: so does this one, unless asked not to.
    if (argc > 1 && QLatin1String(argv[1]) == QLatin1String("--normal"))
        window.show();
    else
        window.showMaximized();
    window.activateWindow();
    return application.exec();
}

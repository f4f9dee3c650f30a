/*
 * Helpers that measure images pixel by pixel and act on modal dialogs from a timer. The colour
 * scans force alpha to opaque before comparing, so only red, green and blue decide a match, and
 * CountInk is built on the same scan. OnNextModal returns at once; its action runs later, when an
 * event loop delivers the timer.
 */
#include "TestSupport.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <memory>

int CountColor(const QImage& image, TColor color) {
    const QRgb rgb = ColorToRgb(color);
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Rows are read as 32-bit pixels, so the image needs a format such as RGB32.
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            n += (row[x] | 0xFF000000u) == rgb;
    }
    return n;
}

int CountInk(const QImage& image) {
    return image.width() * image.height() - CountColor(image, clWhite);
}

QRect BoundsOf(const QImage& image, TColor color) {
    const QRgb rgb = ColorToRgb(color);
    // Starts null, and uniting with a null rectangle gives the other one. Matches at (2, 3) and
    // (5, 4) give a box 4 wide and 2 high at (2, 3).
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] | 0xFF000000u) == rgb) box |= QRect(x, y, 1, 1);
    }
    return box;
}

TColor PixelAt(const QImage& image, int x, int y) {
    return RgbToColor(image.pixel(x, y));
}

void OnNextModal(std::function<void(QWidget*)> action) {
    // Polls until a modal widget shows, then acts on it once.
    auto* timer = new QTimer();
    // Copies of the lambda share this one action instead of each copying it.
    auto shared = std::make_shared<std::function<void(QWidget*)>>(std::move(action));
    QObject::connect(timer, &QTimer::timeout, [timer, shared] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        // Stopped before the action runs, since the action may spin an event loop in which another
        // timeout would run it again. Deletion is deferred because the timer is still emitting its
        // signal.
        timer->stop();
        timer->deleteLater();
        (*shared)(modal);
    });
    timer->start(10);
}

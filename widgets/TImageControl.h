// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "raster/TCanvas.h"
#include "widgets/TAccessible.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <memory>

namespace skrivel {

class TDirectShow;

// Shows a canvas, which it shares with the drawing, and reports presses, moves and releases in
// canvas pixels. Qt's implicit grab keeps moves and the release coming while a button is held, also
// outside the control.
class TImageControl : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    explicit TImageControl(std::shared_ptr<TCanvas> canvas, QWidget* parent = nullptr);
    ~TImageControl() override;

    // A canvas.
    QAccessibleInterface* MakeAccessible() override;
    // The keyboard modifiers held at the last press, for the press's handlers to read.
    Qt::KeyboardModifiers PressModifiers() const { return pressModifiers_; }
    // Whether a drag's changes go to the screen straight from the canvas's memory just now.
    bool ShowsFromCanvasMemory() const;

signals:
    void MouseDown(Qt::MouseButton button, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(Qt::MouseButton button, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The second press of a double click is a press like any other.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowChanges();
    // Copies the area of the image to where the painter draws, when it can do so directly.
    static bool CopyRows(QPainter& painter, const QImage& image, const QRegion& area);

    std::shared_ptr<TCanvas> canvas_;
    bool showPending_ = false;
    Qt::KeyboardModifiers pressModifiers_;
    // Null where the platform shows changes by the usual repaint only.
    const std::unique_ptr<TDirectShow> direct_;
};

} // namespace skrivel

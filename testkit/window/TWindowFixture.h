// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/TForm1.h"

#include <QImage>
#include <QPoint>
#include <QSize>

#include <initializer_list>
#include <memory>
#include <vector>

namespace skrivel {

// The real window on the current platform, as tests and benchmarks drive it: shown and
// activated (so its start-up has run), dragged on with real mouse events, read back as pixels.
class TWindowFixture {
public:
    TWindowFixture();
    // Drives a window of the test's own, such as one that presents a frame.
    explicit TWindowFixture(std::unique_ptr<TForm1> form);
    ~TWindowFixture();

    TForm1& Form() { return *form_; }
    TForm1* operator->() { return form_.get(); }

    // Shows and activates the window and waits until it is active; false if it never is.
    bool Show();
    // Runs the events already queued, a few rounds.
    static void Settle();

    // A left drag through canvas points: press at the first, a move to each of the others,
    // release at the last.
    void Drag(std::initializer_list<QPoint> points);
    void Drag(const std::vector<QPoint>& points);
    // Presses another button on the canvas, as for a fill.
    void Click(Qt::MouseButton button, QPoint at);

    // A copy of the canvas as it is now.
    QImage Picture();
    QPoint Centre() const;

    // Sizes the window so that its outer size, frame included, is width x height.
    void ResizeOuter(int width, int height);
    // Leaves the maximised state and sizes the window so that its canvas is `canvas`.
    void SizeForCanvas(QSize canvas);

private:
    std::unique_ptr<TForm1> form_;
};

} // namespace skrivel

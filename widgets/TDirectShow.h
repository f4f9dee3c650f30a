// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <memory>
#include <optional>

class QWidget;
class QWindow;

namespace skrivel {

class TCanvas;
class TSharedCanvas;

// Puts a control's changed canvas rows straight into its window's buffer and on the screen,
// without a repaint. On X a repaint waits for the server to finish reading what it was sent
// before, a round trip every move; elsewhere the usual repaint is the only way. During a drag
// on X, where the server can share the program's memory, the canvas's pixels live there and
// its changes go from them to the window with no copy at all.
class TDirectShow : public QObject {
public:
    // Decides, once as the application starts, whether the platform takes the direct show: on X
    // where the server takes images from shared memory, unless SKRIVEL_REPAINT_ALWAYS is set;
    // and whether the canvas may live in memory the X
    // server shares, unless SKRIVEL_SHOW_BY_COPY is set. Until then, and where it is not
    // taken, there is none.
    static void Choose();
    // The direct show for a control showing the canvas, or null where the platform does not
    // take it.
    static std::unique_ptr<TDirectShow> For(QWidget* control, TCanvas& canvas);

    TDirectShow(QWidget* control, TCanvas& canvas);
    ~TDirectShow() override;
    // Shows the changed area of the control's image; false where a repaint must do it.
    bool Show(const QImage& image, const QRegion& dirty);
    // A drag on the control begins and ends. While it lasts the canvas only gets newer, so the
    // server may read its pixels while the next move draws; anything else that could change
    // them waits first until the server has read what it was sent.
    void BeginDrag();
    void EndDrag();
    // Whether the changes of a drag go to the screen straight from the canvas's memory.
    bool ShowsShared() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the changed area goes in the window, when all of it is on show there at scale 1.
    struct TPlace {
        QWidget* Top;
        QWindow* Handle;
        QRegion Shown;
        QPoint Offset;
    };
    std::optional<TPlace> PlaceOf(const QImage& image, const QRegion& dirty) const;
    bool ShowInBuffer(const QImage& image, const QRegion& dirty);
    bool ShowShared(const QImage& image, const QRegion& dirty);
    // Brings the window's buffer up to what was shown from the canvas's memory, for when the
    // toolkit shows the buffer by itself.
    void CatchUp();

    QWidget* control_;
    TCanvas& canvas_;
    unsigned changes_ = 0; // shown since the control was made
    bool triedShared_ = false, dragging_ = false;
    std::shared_ptr<TSharedCanvas> shared_;
    QRect behind_; // shown from the canvas's memory, not yet in the window's buffer
};

} // namespace skrivel

// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/TBandedRedraw.h"
#include "drawing/TCanvasCheckpoints.h"
#include "drawing/TDrawingDocument.h"
#include "drawing/TDrawingEngine.h"
#include "testkit/core/Pixels.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace skrivel {
namespace {

// Drives an engine with one-letter actions and holds its canvas to a full redraw of the same
// drawing on a fresh engine after every action that rebuilds (Undo, Redo, Clear, a resize,
// Refresh). No line observer: with one, Undo redraws everything and the pictures kept along
// the history would never be used.
//   S stroke   D stroke whose rotation switches in the middle   G stroke with a fill in it
//   F fill     U Undo   R Redo   C Clear   Z resize   e Refresh   x the points scaled in place
//   r rotation on/off   k kaleidoscope on/off   n another first mirror (from the next press)
//   m show mirrors on/off   a keep as drawn on/off   f mirror fills on/off   p pen width
class Driver {
public:
    explicit Driver(unsigned seed) : rng_(seed) {
        engine_.InitStrokes();
        engine_.CanvasResized(sizes_[0].width(), sizes_[0].height());
        settings_.Rotation = {72, 4, false};
        settings_.Kaleidoscope = {15, 45, false};
        engine_.SetSettings(settings_);
    }

    // Returns "" or what went wrong at which action.
    std::string Run(const std::string& actions) {
        for (std::size_t i = 0; i < actions.size(); ++i) {
            if (!Do(actions[i])) continue;
            const std::string diff = AgainstFullRedraw();
            if (!diff.empty())
                return "after action " + std::to_string(i) + " '" + actions[i] + "' of \"" +
                       actions + "\": " + diff;
            if (engine_.CheckpointCount() > TCanvasCheckpoints::kMaxPictures + 1)
                return "too many pictures kept: " + std::to_string(engine_.CheckpointCount());
        }
        return {};
    }

    TDrawingEngine& Engine() { return engine_; }
    // How often Undo or Redo had a picture to start from.
    int FromPicture() const { return fromPicture_; }

private:
    QPoint Random() {
        std::uniform_int_distribution<int> x(-5, canvas_->Width() + 4),
            y(-5, canvas_->Height() + 4);
        return {x(rng_), y(rng_)};
    }
    void Stroke(char kind) {
        engine_.SetSettings(settings_);
        engine_.DeriveMirrorFan();
        const QPoint p = Random();
        engine_.BeginStroke(p.x(), p.y());
        const int n = std::uniform_int_distribution<int>(0, 12)(rng_);
        for (int i = 0; i < n; ++i) {
            if (i == n / 2 && kind == 'D') {
                settings_.Rotation.Active = !settings_.Rotation.Active;
                engine_.SetSettings(settings_);
            }
            if (i == n / 2 && kind == 'G') Fill();
            const QPoint q = Random();
            engine_.AddPoint(q.x(), q.y());
        }
        engine_.EndStroke();
    }
    void Fill() {
        engine_.SetSettings(settings_);
        const QPoint p = Random();
        settings_.Pen.FillColor = settings_.Pen.FillColor == clRed ? clYellow : clRed;
        engine_.SetSettings(settings_);
        engine_.FillAt(p.x(), p.y());
    }
    void Toggle(bool& b) {
        b = !b;
        engine_.SetSettings(settings_);
    }

    // Whether the canvas is now to be what a full redraw gives.
    bool Do(char action) {
        switch (action) {
        case 'S':
        case 'D':
        case 'G':
            settings_.Pen.Color = settings_.Pen.Color == clBlue ? clBlack : clBlue;
            Stroke(action);
            return false;
        case 'F':
            Fill();
            return false;
        case 'U': {
            const bool before = engine_.CheckpointCount() > 0;
            engine_.Undo();
            fromPicture_ += before;
            return true;
        }
        case 'R': {
            // Redo of a fill paints over the canvas as it is, as the fill itself did.
            const std::size_t fills = engine_.Fills().size();
            fromPicture_ += engine_.CheckpointCount() > 0;
            // With nothing to make again, Redo leaves the canvas as it was.
            return engine_.Redo() && (engine_.Fills().size() == fills || settings_.Keep.AsDrawn);
        }
        case 'C':
            engine_.Clear();
            return true;
        case 'Z': {
            size_ = (size_ + 1) % sizes_.size();
            engine_.CanvasResized(sizes_[size_].width(), sizes_[size_].height());
            return true;
        }
        case 'e':
            engine_.RedrawAll();
            return true;
        case 'x':
            engine_.ScaleStrokes(1.5, 0.75);
            return false;
        case 'r':
            Toggle(settings_.Rotation.Active);
            return false;
        case 'k':
            Toggle(settings_.Kaleidoscope.Active);
            return false;
        case 'm':
            Toggle(settings_.Guides.ShowMirrors);
            return false;
        case 'a':
            Toggle(settings_.Keep.AsDrawn);
            return false;
        case 'f':
            Toggle(settings_.Keep.MirrorFills);
            return false;
        case 'n':
            settings_.Kaleidoscope.FirstMirror = (settings_.Kaleidoscope.FirstMirror + 20) % 360;
            engine_.SetSettings(settings_);
            return false;
        case 'c':
            engine_.SetSymmetryCentre(Random());
            return false;
        case 'p':
            settings_.Pen.Width = settings_.Pen.Width % 5 + 1;
            engine_.SetSettings(settings_);
            return false;
        default:
            ADD_FAILURE() << "no action " << action;
            return false;
        }
    }

    // A fresh engine given the same drawing, settings and fan, redrawn whole.
    std::string AgainstFullRedraw() {
        TDrawingDocument doc = engine_.Document();
        doc.Picture = QImage();
        auto canvas = std::make_shared<TCanvas>(canvas_->Width(), canvas_->Height());
        TDrawingEngine fresh(canvas);
        fresh.OpenDocument(doc);
        fresh.RedrawAll();
        return FirstDifference(canvas_->Image(), canvas->Image());
    }

    std::mt19937 rng_;
    std::vector<QSize> sizes_ = {{61, 53}, {90, 71}, {44, 80}};
    std::size_t size_ = 0;
    std::shared_ptr<TCanvas> canvas_ = std::make_shared<TCanvas>(61, 53);
    TDrawingEngine engine_{canvas_};
    TDrawSettings settings_;
    int fromPicture_ = 0;
};

struct TCornerCase {
    const char* Name;
    const char* Actions;
};

void PrintTo(const TCornerCase& c, std::ostream* os) {
    *os << c.Name;
}

class CheckpointCorner : public ::testing::TestWithParam<TCornerCase> {};

TEST_P(CheckpointCorner, UndoAndRedoShowWhatAFullRedrawShows) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        Driver driver(seed);
        EXPECT_EQ(driver.Run(GetParam().Actions), "") << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckpointCorner,
    ::testing::Values(TCornerCase{"FillNotKeptIsNotInThePictureBeforeTheNextStroke", "SSFSUSFSSUU"},
                      TCornerCase{"RotationChangedWithoutRefresh", "rSSSrUSrSU"},
                      TCornerCase{"RotationSwitchedDuringADrag", "SSDSUUSDU"},
                      TCornerCase{"GuidesShownOrNotSinceThePicture", "SSSmUmSSmUUR"},
                      TCornerCase{"FanChangedAtTheNextPress", "mkSSnSSUnSSUU"},
                      TCornerCase{"KeepAsDrawnSwitchedEitherWay", "SSSaUSSaUSaFSUURR"},
                      TCornerCase{"KeptFillsUndoneAndRedone", "aSFSFFSUUUURRRR"},
                      TCornerCase{"KeptFillDuringADrag", "aSSGSUUU"},
                      TCornerCase{"MirroredFillsKept", "afrkSFSFSUUURRR"},
                      TCornerCase{"ResizeBetween", "SSSZUZSSUZR"},
                      TCornerCase{"PointsScaledInPlace", "SSSxUSSxR"},
                      TCornerCase{"KeptFillRedoneAfterKeepingGoesOff", "aSSFUaeRSU"},
                      TCornerCase{"RefreshAfterFills", "SSFFeSSUU"},
                      TCornerCase{"PenWidthChangesNothingDrawn", "SSpSpSUUU"},
                      TCornerCase{"UndoOfClearShowsItsPicture", "SSSCUSCUUUCU"},
                      TCornerCase{"UndoOfClearKeptAsDrawnWithFills", "aSFSFCUUURRC"},
                      TCornerCase{"RedoOfClearThenUndoAgain", "SSSCURUSCUU"},
                      TCornerCase{"UndoOfClearAfterASettingChange", "SSSCrUkU"},
                      TCornerCase{"ManyStrokesPastThePictureBound",
                                  "SSSSSSSSSSSSSSUUUUUUUUUURRRRRUUUUUUUUU"},
                      TCornerCase{"UndoWithNothingLeft", "SUUURR"},
                      TCornerCase{"CentreMovedSinceThePicture", "rkSSScUSUmcU"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Long seeded runs of every action, held to a full redraw after each that rebuilds.
TEST(CheckpointRandom, LongRunsMatchAFullRedrawAfterEveryStep) {
    const std::string alphabet = "SSSSSDGFFUUUUURRRRCCZerkmnafpxc";
    int fromPicture = 0;
    for (unsigned seed = 100; seed < 112; ++seed) {
        std::mt19937 rng(seed);
        std::string actions;
        for (int i = 0; i < 400; ++i)
            actions +=
                alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
        Driver driver(seed);
        const std::string failure = driver.Run(actions);
        ASSERT_EQ(failure, "") << "seed " << seed;
        fromPicture += driver.FromPicture();
    }
    // The pictures are used, not only kept.
    EXPECT_GT(fromPicture, 100);
}

// Undo of the newest stroke copies the picture before it back and draws nothing; Redo draws
// that stroke alone. The redraw's progress counts the segments each draws.
TEST(CheckpointUse, UndoAndRedoDrawOnlyTheStrokeThatChanged) {
    Driver driver(7);
    ASSERT_EQ(driver.Run("SSSSSS"), "");
    TDrawingEngine& engine = driver.Engine();
    EXPECT_GE(engine.CheckpointCount(), 1u);
    EXPECT_LE(engine.CheckpointBytes(),
              (TCanvasCheckpoints::kMaxPictures + 1) * std::size_t(61 * 53 * 4));
    while (engine.Stroke(engine.StrokeCount() - 1).LastIndex() < 1)
        ASSERT_EQ(driver.Run("S"), "");
    const std::int64_t last = engine.Stroke(engine.StrokeCount() - 1).LastIndex();
    TRedrawProgress progress;
    engine.FollowRedraws(&progress);
    progress.Total = -1;
    ASSERT_EQ(driver.Run("U"), "");
    EXPECT_EQ(progress.Total.load(), -1) << "Undo redrew strokes";
    ASSERT_EQ(driver.Run("R"), "");
    EXPECT_EQ(progress.Total.load(), last) << "Redo drew more than its stroke";
    progress.Total = -1;
    ASSERT_EQ(driver.Run("CU"), "");
    EXPECT_EQ(progress.Total.load(), -1) << "Undo of a Clear redrew its strokes";
    engine.FollowRedraws(nullptr);
}

// However many strokes, the pictures stay within four canvases and, on a large canvas, within
// their share of memory, keeping at least the one before the newest stroke.
TEST(CheckpointBound, PicturesStayWithinTheirCountAndMemory) {
    const struct {
        QSize Size;
        std::size_t Most;
    } cases[] = {{{64, 48}, TCanvasCheckpoints::kMaxPictures}, {{4200, 4200}, 1}};
    for (const auto& c : cases) {
        auto canvas = std::make_shared<TCanvas>(c.Size.width(), c.Size.height());
        TDrawingEngine engine(canvas);
        engine.CanvasResized(c.Size.width(), c.Size.height());
        for (int i = 0; i < 12; ++i) {
            engine.BeginStroke(i, i);
            engine.AddPoint(i + 5, i + 9);
            engine.EndStroke();
        }
        EXPECT_EQ(engine.CheckpointCount(), c.Most) << c.Size.width();
        EXPECT_EQ(engine.CheckpointBytes(), c.Most * std::size_t(canvas->Image().sizeInBytes()));
        // The newest is kept: Undo draws nothing again.
        TRedrawProgress progress;
        progress.Total = -1;
        engine.FollowRedraws(&progress);
        engine.Undo();
        EXPECT_EQ(progress.Total.load(), -1) << c.Size.width();
        engine.FollowRedraws(nullptr);
    }
}

} // namespace
} // namespace skrivel

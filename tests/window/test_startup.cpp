// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ApplicationInfo.h"
#include "app/TForm1.h"
#include "caption/TSystemCaptionMetrics.h"
#include "caption/UMakeCaption.h"
#include "testkit/window/TWindowFixture.h"
#include "widgets/TControls.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace skrivel {
namespace {

// A title bar as a compositor's decoration draws it, the same whatever the window's state.
const QMargins kFrame{3, 30, 3, 3};

class DecoratedForm : public TForm1 {
public:
    // As under a compositor that never hands the window the focus.
    bool neverActivated = false;

protected:
    QMargins WindowFrame() const override { return kFrame; }
    bool event(QEvent* e) override {
        if (neverActivated && e->type() == QEvent::WindowActivate) return QWidget::event(e);
        return TForm1::event(e);
    }
};

// The caption the window should show at its width now.
QString CaptionAt(int width) {
    QWidget probe;
    probe.resize(width, 100);
    MakeCaption(kApplicationTitle, kAttribution, &probe, TSystemCaptionMetrics(kFrame));
    return probe.windowTitle();
}

bool CaptionSettles(TForm1& form) {
    return QTest::qWaitFor([&] { return form.windowTitle() == CaptionAt(form.width()); }, 5000);
}

// A compositor activates only the window it chooses to focus: the start-up does not wait for it.
TEST(StartUp, RunsOnceTheShownWindowHasSettledWithoutAnActivation) {
    DecoratedForm form;
    form.neverActivated = true;
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.StartedUp(); }, 5000));
    EXPECT_TRUE(form.isMaximized());
    EXPECT_EQ(form.ColorRect->Color(), clBlue);
    EXPECT_EQ(form.FillColorRect->Color(), clRed);
    EXPECT_TRUE(CaptionSettles(form)) << form.windowTitle().toStdString();

    // A later activation does not start it again.
    form.ColorRect->SetColor(clGreen);
    form.neverActivated = false;
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TWindowFixture::Settle();
    EXPECT_EQ(form.ColorRect->Color(), clGreen);
}

TEST(StartUp, CaptionFollowsEveryResize) {
    TWindowFixture window(std::make_unique<DecoratedForm>());
    ASSERT_TRUE(window.Show());
    TForm1& form = window.Form();
    ASSERT_TRUE(CaptionSettles(form)) << "maximised: " << form.windowTitle().toStdString();
    const QString maximised = form.windowTitle();
    const int maximisedWidth = form.width();

    form.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.width() < maximisedWidth; }, 5000));
    EXPECT_TRUE(CaptionSettles(form)) << "restored: " << form.windowTitle().toStdString();
    EXPECT_LT(form.windowTitle().size(), maximised.size());

    for (const int width : {300, 1000}) {
        form.resize(width, 500);
        EXPECT_TRUE(CaptionSettles(form)) << width << ": " << form.windowTitle().toStdString();
    }
}

} // namespace
} // namespace skrivel

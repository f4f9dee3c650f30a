// SPDX-FileCopyrightText: 2026 The Skrivel 2 developers <developers@skrivel.org>
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ApplicationInfo.h"
#include "base/Memory.h"
#include "widgets/TApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The program's own allocator settings, as main makes them.
    skrivel::SetAllocatorBounds();
    // Also when ctest lists the tests, which it does without the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // The tests drive Qt's own file dialogs, whatever the desktop would offer.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    skrivel::TApplication application(argc, argv);
    skrivel::TApplication::Title = skrivel::kApplicationTitle;
    return RUN_ALL_TESTS();
}

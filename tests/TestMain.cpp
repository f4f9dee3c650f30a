#include "platform/TApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Also when ctest lists the tests, which it does without the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TApplication application(argc, argv);
    TApplication::Title = QStringLiteral("Skrivel 2");
    return RUN_ALL_TESTS();
}

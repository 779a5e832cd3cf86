// Test main for the widget modules: a QApplication on the offscreen platform unless the caller
// chose another (for example xcb under Xvfb for the accessibility check).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "sandbox.h"

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::installSandboxListener();
    return RUN_ALL_TESTS();
}

// Test main for the Qt-free modules.
#include <gtest/gtest.h>

#include "sandbox.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::installSandboxListener();
    return RUN_ALL_TESTS();
}

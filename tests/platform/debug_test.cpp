/*
 * Checks that debug lines go to a live capture first and otherwise to the file named in
 * OSTREL_DEBUG_OUTPUT, unless that name is a symbolic link.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "platform/debug.h"
#include "sandbox.h"

TEST(DebugOutputTest, CaptureSinkSeesLinesExactlyAndRestoresThePrevious)
{
    auto file = testsupport::sandbox().base / "trace.txt";
    ::setenv("OSTREL_DEBUG_OUTPUT", file.c_str(), 1);
    {
        platform::debug::CaptureSink capture;
        platform::debug::output("Found it!!!\n");
        platform::debug::output("Not found!!!\n");
        EXPECT_EQ(capture.text(), "Found it!!!\nNot found!!!\n");
    }
    // The capture diverts the lines instead of copying them, so the file has not even been created
    // yet.
    EXPECT_FALSE(std::filesystem::exists(file));
    // The inner block has ended and destroyed the capture, so this line goes to the file.
    platform::debug::output("to the file\n");
    std::ifstream in(file);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "to the file\n");
}

TEST(DebugOutputTest, AFileNamedByTheEnvironmentIsNeverWrittenThroughALink)
{
    const auto base = testsupport::sandbox().base;
    std::ofstream(base / "victim") << "precious";
    std::filesystem::create_symlink(base / "victim", base / "trace.txt");
    ::setenv("OSTREL_DEBUG_OUTPUT", (base / "trace.txt").c_str(), 1);
    platform::debug::output("line\n");
    std::ifstream in(base / "victim");
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "precious");
}

// The driver's state writer: changes are gathered and written together, later, off the thread
// that made them; but nothing marked is ever left unwritten, and a caller that waits gets it now.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "sandbox.h"
#include "state_writer.h"

namespace fs = std::filesystem;
using sim::StateWriter;

namespace {

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A state that is only a counter, read by the writer the way the driver's snapshot is read.
struct Counter {
    std::atomic<int> value{0};
    std::atomic<int> snapshots{0};
    std::string snapshot()
    {
        ++snapshots;
        return std::to_string(value.load()) + "\n";
    }
};

// Settling longer than any test runs: only flush() and the end may write.
constexpr auto kForever = std::chrono::milliseconds(std::chrono::hours(1));

} // namespace

TEST(StateWriter, ABurstOfChangesIsOneWriteOfTheLastStateAndFlushDoesNotWaitToSettle)
{
    const fs::path file = testsupport::sandbox().base / "burst-state.json";
    Counter state;
    std::vector<std::string> reports;
    StateWriter writer(
        file, [&] { return state.snapshot(); }, [&](std::string_view m) { reports.emplace_back(m); },
        kForever);
    for (int i = 1; i <= 100; ++i) {
        state.value = i;
        writer.markChanged();
    }
    writer.flush();
    EXPECT_EQ(contentOf(file), "100\n");
    EXPECT_EQ(state.snapshots, 1);
    EXPECT_FALSE(writer.lastFailure());
    EXPECT_TRUE(reports.empty());

    writer.flush(); // nothing marked since: nothing written
    EXPECT_EQ(state.snapshots, 1);
}

TEST(StateWriter, WhatIsMarkedIsWrittenWhenTheWriterEnds)
{
    const fs::path file = testsupport::sandbox().base / "ending-state.json";
    Counter state;
    {
        StateWriter writer(
            file, [&] { return state.snapshot(); }, [](std::string_view) {}, kForever);
        state.value = 7;
        writer.markChanged();
    }
    EXPECT_EQ(contentOf(file), "7\n");
}

TEST(StateWriter, ChangesAreWrittenWithoutAnyoneAskingOnceSettled)
{
    const fs::path file = testsupport::sandbox().base / "settled-state.json";
    Counter state;
    // No settling time, so that no time needs to pass: the write comes on its own at once.
    StateWriter writer(
        file, [&] { return state.snapshot(); }, [](std::string_view) {}, std::chrono::milliseconds(0));
    state.value = 3;
    writer.markChanged();
    while (state.snapshots == 0) // flush() would force the write this waits for
        std::this_thread::yield();
    writer.flush();
    EXPECT_EQ(contentOf(file), "3\n");
}

TEST(StateWriter, AFailedWriteIsReportedAndKnownUntilOneSucceeds)
{
    // A folder where the file should be: nothing can be renamed over it.
    const fs::path file = testsupport::sandbox().base / "state-in-the-way.json";
    fs::create_directories(file);
    Counter state;
    std::vector<std::string> reports;
    StateWriter writer(
        file, [&] { return state.snapshot(); }, [&](std::string_view m) { reports.emplace_back(m); },
        kForever);
    writer.markChanged();
    writer.flush();
    EXPECT_TRUE(writer.lastFailure());
    EXPECT_EQ(reports.size(), 1u);

    fs::remove(file);
    writer.markChanged();
    writer.flush();
    EXPECT_FALSE(writer.lastFailure());
    EXPECT_EQ(contentOf(file), "0\n");
}

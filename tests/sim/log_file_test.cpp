// The detached daemon's log: one line per message, bounded by one rotation, never through a link.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "sandbox.h"
#include "sim/log_file.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, so a check that some text is absent also
// passes when the file is missing.
std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(LogFile, LinesCarryTimeAndProcessAndTheFileIsPrivate)
{
    const fs::path file = testsupport::sandbox().base / "nubrexd.log";
    sim::LogFile log(file);
    std::string error;
    ASSERT_TRUE(log.open(error)) << error;
    log.write("cannot write the state");
    const std::string text = contentOf(file);
    EXPECT_NE(text.find(" nubrexd[" + std::to_string(::getpid()) + "]: cannot write the state\n"),
              std::string::npos)
        << text;
    // A date such as 2001-02-03 fills positions 0 to 9, which puts the T at 10.
    EXPECT_EQ(text.find('T'), 10u) << "an ISO 8601 time first: " << text;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LogFile, RotatesOnceWhenFullSoAtMostTwiceTheLimitIsKept)
{
    const fs::path file = testsupport::sandbox().base / "nubrexd.log";
    fs::path previous = file;
    previous += ".1";
    constexpr std::size_t kLimit = 400;
    // This line starts out in the current file, so the first rotation carries it into the .1 file
    // and only a second one can push it out.
    std::ofstream(file) << "a line from an earlier run\n";
    sim::LogFile log(file, kLimit);
    std::string error;
    ASSERT_TRUE(log.open(error)) << error;
    // Each line takes more than 30 bytes with its time and process prefix, so 40 of them exceed
    // 1200 bytes. Two files of 400 can't hold that, which forces more than one rotation.
    for (int i = 0; i < 40; ++i)
        log.write("message " + std::to_string(i));
    EXPECT_LE(fs::file_size(file), kLimit);
    // This overload of file_size throws when the file doesn't exist, so the check also proves that
    // a rotation took place.
    EXPECT_LE(fs::file_size(previous), kLimit);
    const std::string newest = contentOf(file);
    EXPECT_NE(newest.find("message 39\n"), std::string::npos) << newest;
    EXPECT_EQ(contentOf(previous).find("earlier run"), std::string::npos) << "rotated more than once";
    EXPECT_NE(contentOf(previous).find("message "), std::string::npos);
    EXPECT_GT(lineCount(newest), 0u);
}

TEST(LogFile, ALinkAtTheLogsNameIsRefused)
{
    const fs::path victim = testsupport::sandbox().base / "victim";
    const fs::path file = testsupport::sandbox().base / "nubrexd.log";
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, file);
    sim::LogFile log(file);
    std::string error;
    // Opening must fail instead of following the link, and the error has to name the log's path.
    EXPECT_FALSE(log.open(error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    // Writing after a failed open must be harmless: the message is dropped and the link's target
    // keeps its content.
    log.write("goes nowhere");
    EXPECT_EQ(contentOf(victim), "precious");
}

} // namespace

// Reading files from outside: whatever sits at the name, the read ends at once with the content or
// with a reason, and never reads more than the cap.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "platform/outside_file.h"
#include "sandbox.h"

namespace {

constexpr std::size_t kCap = 64;

std::filesystem::path at(const char* name)
{
    return testsupport::sandbox().base / name;
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace

TEST(OutsideFileTest, ReadsRegularFilesUpToTheCapAndRefusesEverythingElse)
{
    struct Case {
        const char* what;
        std::function<std::filesystem::path()> make;
        std::error_code error;
        std::string content; // when read
        const char* reason;  // outsideFileError's words, when refused
    };
    const std::vector<Case> cases = {
        {"a regular file",
         [] {
             writeBytes(at("plain"), "[S]\nk=1\n");
             return at("plain");
         },
         {},
         "[S]\nk=1\n",
         ""},
        {"an empty file",
         [] {
             writeBytes(at("empty"), "");
             return at("empty");
         },
         {},
         "",
         ""},
        {"exactly the cap",
         [] {
             writeBytes(at("full"), std::string(kCap, 'x'));
             return at("full");
         },
         {},
         std::string(kCap, 'x'),
         ""},
        {"one byte over the cap",
         [] {
             writeBytes(at("over"), std::string(kCap + 1, 'x'));
             return at("over");
         },
         std::make_error_code(std::errc::file_too_large), "", "larger than 64 bytes"},
        {"missing", [] { return at("missing"); }, std::make_error_code(std::errc::no_such_file_or_directory),
         "", "No such file or directory"},
        {"a folder", [] { return testsupport::sandbox().root; },
         std::make_error_code(std::errc::is_a_directory), "", "Is a directory"},
        {"a FIFO without a writer (must not block)",
         [] {
             EXPECT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
             return at("fifo");
         },
         std::make_error_code(std::errc::invalid_argument), "", "not a regular file"},
        {"a device that never ends", [] { return std::filesystem::path("/dev/zero"); },
         std::make_error_code(std::errc::invalid_argument), "", "not a regular file"},
        {"a symbolic link to a regular file",
         [] {
             writeBytes(at("target"), "linked");
             std::filesystem::create_symlink(at("target"), at("link"));
             return at("link");
         },
         {},
         "linked",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string content = "stale";
        const std::error_code error = platform::readOutsideFile(c.make(), kCap, content);
        EXPECT_EQ(error, c.error) << error.message();
        if (!error) {
            EXPECT_EQ(content, c.content);
        } else {
            EXPECT_EQ(platform::outsideFileError(error, kCap), c.reason);
        }
    }
}

// Files from outside: only regular files are opened, nothing at the name blocks the open, and whole
// reads stop at the caller's cap.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "planted_fifo.h"
#include "platform/outside_file.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using platform::LinkAtName;

fs::path base()
{
    return testsupport::sandbox().base;
}

void writeBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(OutsideFile, RefusesAnythingButARegularFileWithTheReason)
{
    // The text is twelve bytes long, far below the cap of 1024 used in the loop, so a refusal
    // there cannot come from the size.
    writeBytes(base() / "plain", "twelve bytes");
    fs::create_directory(base() / "folder");
    // The relative target is resolved from the folder that holds the link, so this points to
    // base() / "plain".
    fs::create_symlink("plain", base() / "link");
    // The two links point at each other, so following either one never reaches a file.
    fs::create_symlink("loop-b", base() / "loop-a");
    fs::create_symlink("loop-a", base() / "loop-b");
    struct Case {
        const char* what;
        fs::path file;
        LinkAtName links;
        std::error_code error; // empty: read whole
    };
    // A link refused by choice and a link loop give the same error code. The device has to be
    // refused by its type, because reading /dev/zero never comes to an end. In the last case the s
    // suffix keeps the zero byte in the string; a name passed on as a C string would end there and
    // open "plain" instead.
    const std::vector<Case> cases = {
        {"a regular file", base() / "plain", LinkAtName::Refuse, {}},
        {"a link to one, followed", base() / "link", LinkAtName::Follow, {}},
        {"a link to one, refused", base() / "link", LinkAtName::Refuse,
         make_error_code(std::errc::too_many_symbolic_link_levels)},
        {"missing", base() / "missing", LinkAtName::Follow,
         make_error_code(std::errc::no_such_file_or_directory)},
        {"a folder", base() / "folder", LinkAtName::Follow, make_error_code(std::errc::is_a_directory)},
        {"a character device", "/dev/zero", LinkAtName::Follow,
         make_error_code(platform::FileError::NotRegular)},
        {"a link loop", base() / "loop-a", LinkAtName::Follow,
         make_error_code(std::errc::too_many_symbolic_link_levels)},
        {"a name part over 255 bytes", base() / std::string(300, 'n'), LinkAtName::Follow,
         make_error_code(std::errc::filename_too_long)},
        {"a 0 byte in the name", fs::path((base() / "plain").string() + "\0.x"s), LinkAtName::Follow,
         make_error_code(std::errc::invalid_argument)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled beforehand to show that a failed read empties the text, so a caller cannot take
        // old content for the file's.
        std::string text = "stale";
        EXPECT_EQ(platform::readRegularFile(c.file, 1024, text, c.links), c.error);
        EXPECT_EQ(text, c.error ? "" : "twelve bytes");
        // opensAsRegularFile has no link option and follows links. The link that readRegularFile
        // refuses under Refuse therefore still opens here, while the other refused cases fail in
        // both functions.
        EXPECT_EQ(platform::opensAsRegularFile(c.file), !c.error || c.links == LinkAtName::Refuse);
    }
    EXPECT_EQ(make_error_code(platform::FileError::NotRegular).message(), "Not a regular file");

    // The words a "FILE: reason" message gives for the refusals.
    EXPECT_EQ(platform::outsideFileError(make_error_code(platform::FileError::NotRegular), 64),
              "not a regular file");
    // The second argument is the cap and appears only in the message for a file that is too large.
    EXPECT_EQ(platform::outsideFileError(make_error_code(std::errc::file_too_large), 64), "larger than 64 bytes");
    EXPECT_EQ(platform::outsideFileError(make_error_code(std::errc::is_a_directory), 64), "Is a directory");
}

TEST(OutsideFile, AFifoIsRefusedWithoutWaitingForAWriter)
{
    testsupport::PlantedFifo fifo(base() / "fifo");
    std::string text;
    std::error_code error;
    // A blocking open of a FIFO for reading waits until some process opens it for writing. The
    // error is kept outside the lambda so that it can be compared after the call has ended.
    EXPECT_TRUE(fifo.endsWithoutAWriter([&] { error = platform::readRegularFile(fifo.path(), 1024, text); }));
    EXPECT_EQ(error, platform::FileError::NotRegular);
    EXPECT_TRUE(fifo.endsWithoutAWriter([&] { EXPECT_FALSE(platform::opensAsRegularFile(fifo.path())); }));
}

TEST(OutsideFile, AWholeReadStopsAtTheCap)
{
    const fs::path file = base() / "sized";
    // The cap is 100, so 100 is the largest size accepted and 101 the smallest one refused.
    for (const std::size_t size : {std::size_t(0), std::size_t(100), std::size_t(101), std::size_t(5000)}) {
        SCOPED_TRACE(size);
        writeBytes(file, std::string(size, 'b'));
        std::string text;
        const std::error_code error = platform::readRegularFile(file, 100, text);
        EXPECT_EQ(error, size <= 100 ? std::error_code() : make_error_code(std::errc::file_too_large));
        // A file over the cap yields no partial text: with 101 bytes the result is empty, not the
        // first 100.
        EXPECT_EQ(text.size(), size <= 100 ? size : 0u);
    }
}

} // namespace

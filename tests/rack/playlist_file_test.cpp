// The playlist file's bytes: what the reader makes of well-formed and damaged files, and files
// written and read back.

#include <gtest/gtest.h>

#include <fstream>

#include "planted_fifo.h"
#include "platform/outside_file.h"
#include "playlist_file.h"
#include "sandbox.h"

namespace {

using namespace std::string_literals;
using Paths = std::vector<std::string>;

// A path counts only once its zero byte is reached, so "/a.wav\0/b.wav" yields just /a.wav. Each
// case compares the whole vector, which checks order as well as what was dropped.
TEST(PlaylistFileParse, EachZeroByteEndsAPathAndAnUnfinishedOneIsIgnored)
{
    struct Case {
        const char* name;
        std::string bytes;
        Paths paths;
    };
    const std::string longPath = "/m/" + std::string(300, 'x') + ".wav";
    // The s suffix keeps embedded zero bytes: a plain literal would become a string that ends at
    // the first one, and "two entries" would test only "/a.wav". The \xe9 bytes are not valid
    // UTF-8 here, so decoding the path would change it. In the last case the path one byte over
    // kMaxPathBytes is dropped, yet reading resumes after its terminator and still finds /z.
    const Case cases[] = {
        {"empty file", "", {}},
        {"two entries", "/a.wav\0/b c.mp3\0"s, {"/a.wav", "/b c.mp3"}},
        {"missing terminator", "/a.wav\0/b.wav"s, {"/a.wav"}},
        {"only an unfinished path", "/a.wav", {}},
        {"two zero bytes: the empty path between names no file", "/a.wav\0\0/b.wav\0"s, {"/a.wav", "/b.wav"}},
        {"nothing but zero bytes", std::string(1000, '\0'), {}},
        {"long path", longPath + '\0', {longPath}},
        {"bytes kept as they are", "/\xe9t\xe9.wav\0"s, {"/\xe9t\xe9.wav"}},
        {"longer than any real path",
         std::string(tumbel::pla::kMaxPathBytes + 1, 'y') + '\0' + "/z\0"s,
         {"/z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tumbel::pla::parse(c.bytes), c.paths);
    }
}

TEST(PlaylistFile, WrittenFileReadsBackAndReplacesTheOldOneWhole)
{
    const std::filesystem::path file = testsupport::sandbox().base / "list.pla";
    std::ofstream(file) << "old contents that are longer than the new ones";
    const Paths paths = {"/music/one.wav", "/music/" + std::string(250, 'l') + ".ogg", "Track03.cda"};
    // The returned error converts to false on success, hence ASSERT_FALSE for a call that must
    // work.
    ASSERT_FALSE(tumbel::pla::writeFile(file, paths));
    Paths read;
    ASSERT_FALSE(tumbel::pla::readFile(file, read));
    EXPECT_EQ(read, paths);
    // The reader ignores an unfinished path at the end, so stray trailing bytes would pass the
    // comparison above; the exact size catches them.
    EXPECT_EQ(std::filesystem::file_size(file), tumbel::pla::format(paths).size());

    // A failed write leaves what was there.
    const std::filesystem::path missing = testsupport::sandbox().base / "nowhere" / "list.pla";
    EXPECT_TRUE(tumbel::pla::writeFile(missing, paths));
    EXPECT_FALSE(std::filesystem::exists(missing));
    // The stale entry shows that a failed read empties the caller's list instead of leaving it
    // untouched.
    read = {"stale"};
    EXPECT_EQ(tumbel::pla::readFile(missing, read), std::errc::no_such_file_or_directory);
    EXPECT_TRUE(read.empty());
}

TEST(PlaylistFile, ASymbolicLinkIsNeitherReadThroughNorWrittenThrough)
{
    const std::filesystem::path base = testsupport::sandbox().base;
    const std::filesystem::path target = base / "target.pla";
    const std::filesystem::path link = base / "link.pla";
    std::ofstream(target, std::ios::binary) << "/a\0"s;
    std::filesystem::create_symlink(target, link);
    Paths read;
    EXPECT_TRUE(tumbel::pla::readFile(link, read));
    // Writing to the link's name must succeed, yet the target has to keep its old "/a" entry
    // instead of receiving "/b".
    ASSERT_FALSE(tumbel::pla::writeFile(link, {"/b"}));
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "/a\0"s);
}

TEST(PlaylistFile, OnlyARegularFileWithinTheCapIsRead)
{
    const std::filesystem::path base = testsupport::sandbox().base;
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that opened
    // it plainly would hang here.
    testsupport::PlantedFifo fifo(base / "fifo.pla");
    std::filesystem::create_directory(base / "folder.pla");
    // A sparse file just past the cap: its size alone refuses it.
    const std::filesystem::path huge = base / "huge.pla";
    std::ofstream(huge) << "/a.wav" << '\0';
    std::filesystem::resize_file(huge, tumbel::pla::kMaxFileBytes + 1);
    struct Case {
        const char* what;
        std::filesystem::path file;
        std::error_code error;
    };
    const Case cases[] = {
        {"a FIFO", fifo.path(), make_error_code(platform::FileError::NotRegular)},
        {"a character device", "/dev/zero", make_error_code(platform::FileError::NotRegular)},
        {"a folder", base / "folder.pla", make_error_code(std::errc::is_a_directory)},
        {"larger than the cap", huge, make_error_code(std::errc::file_too_large)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Paths read = {"stale"};
        std::error_code error;
        // Every case runs under the FIFO's guard, though only the first one names the FIFO.
        EXPECT_TRUE(fifo.endsWithoutAWriter([&] { error = tumbel::pla::readFile(c.file, read); }));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(read.empty());
    }
    // At the cap it is still a playlist.
    std::filesystem::resize_file(huge, tumbel::pla::kMaxFileBytes);
    Paths read;
    EXPECT_FALSE(tumbel::pla::readFile(huge, read));
    EXPECT_EQ(read, Paths{"/a.wav"});
}

} // namespace

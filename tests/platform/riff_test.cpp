#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <span>

#include "platform/riff.h"
#include "riff_builder.h"
#include "sandbox.h"

using platform::riff::ChunkInfo;
using platform::riff::File;
using platform::riff::Find;
using platform::riff::fourcc;
using testsupport::RiffBuilder;

namespace {

// The reader must behave the same whether its bytes come from a file or from memory.
enum class Source { File, Memory };

const char* nameOf(Source s)
{
    return s == Source::File ? "File" : "Memory";
}

void PrintTo(Source s, std::ostream* out)
{
    *out << nameOf(s);
}

class RiffFileTest : public ::testing::TestWithParam<Source> {
protected:
    // Over memory the builder's bytes are read in place: `b` must outlive the reader.
    std::unique_ptr<File> openBuilt(const RiffBuilder& b, const char* name = "t.riff")
    {
        if (GetParam() == Source::Memory)
            return File::fromMemory(std::as_bytes(std::span(b.bytes())));
        const auto path = testsupport::sandbox().base / name;
        b.write(path);
        return File::open(path);
    }
};

ChunkInfo wanted(const char (&id)[5])
{
    ChunkInfo c;
    c.id = fourcc(id);
    c.formType = fourcc(id);
    return c;
}

std::vector<char> body(std::size_t n, char first = 1)
{
    std::vector<char> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = char(first + char(i));
    return v;
}

} // namespace

TEST_P(RiffFileTest, WalksAWaveFileAsThePlayerDoes)
{
    RiffBuilder b;
    b.tag("RIFF").u32(0).tag("WAVE").fmt(1, 44100, 16, 0).chunk("LIST", body(5)).chunk("data", body(6));
    b.fixRiffSize();
    auto file = openBuilt(b);
    ASSERT_TRUE(file);

    ChunkInfo riff, fmt, data;
    ASSERT_TRUE(file->descend(riff, wanted("WAVE"), Find::Riff));
    EXPECT_EQ(riff.dataOffset, 8u); // points at the form type
    EXPECT_EQ(riff.size, b.bytes().size() - 8);
    EXPECT_EQ(file->position(), 12u);

    ASSERT_TRUE(file->descend(fmt, wanted("fmt "), Find::Chunk, &riff));
    EXPECT_EQ(fmt.size, 18u);
    EXPECT_EQ(fmt.dataOffset, 20u);
    ASSERT_TRUE(file->ascend(fmt));
    // The odd-sized LIST chunk is stepped over with its pad byte.
    ASSERT_TRUE(file->descend(data, wanted("data"), Find::Chunk, &riff));
    EXPECT_EQ(data.dataOffset, 20u + 18 + 8 + 6 + 8);
    EXPECT_EQ(data.size, 6u);

    ASSERT_TRUE(file->seek(std::int64_t(data.dataOffset)));
    std::array<std::byte, 16> got{};
    ASSERT_EQ(file->read(got), 6u);
    EXPECT_EQ(got[0], std::byte{1});
    EXPECT_EQ(got[5], std::byte{6});
    EXPECT_EQ(file->read(got), 0u);
}

TEST_P(RiffFileTest, FindsTheRiffFormAfterAnotherOne)
{
    RiffBuilder b;
    b.tag("RIFF").u32(16).tag("AVI ").chunk("junk", body(4));
    b.tag("RIFF").u32(16).tag("WAVE").chunk("data", body(4));
    auto file = openBuilt(b);
    ChunkInfo riff, data;
    ASSERT_TRUE(file->descend(riff, wanted("WAVE"), Find::Riff));
    EXPECT_EQ(riff.dataOffset, 32u);
    ASSERT_TRUE(file->descend(data, wanted("data"), Find::Chunk, &riff));
    EXPECT_EQ(data.dataOffset, 44u);
}

// Damaged sizes: the search must stop instead of wrapping around, reading outside the parent or
// the file, or stepping over a chunk that does not fit.
TEST_P(RiffFileTest, SearchesStopAtDamagedSizes)
{
    struct Case {
        const char* what;
        RiffBuilder file;
    };
    std::vector<Case> cases;
    {
        RiffBuilder b; // a chunk of 4 GiB - 1 before the data: 32-bit arithmetic would wrap
        b.tag("RIFF").u32(0xFFFFFFF0u).tag("WAVE").tag("junk").u32(0xFFFFFFFFu).chunk("data", body(4));
        cases.push_back({"size near 4 GiB", b});
    }
    {
        RiffBuilder b; // the RIFF chunk ends before the data chunk that follows in the file
        b.tag("RIFF").u32(4 + 12).tag("WAVE").chunk("junk", body(4)).chunk("data", body(4));
        cases.push_back({"data outside the parent", b});
    }
    {
        RiffBuilder b; // a chunk running past the end of the file cannot be stepped over
        b.tag("RIFF").u32(100).tag("WAVE").tag("junk").u32(50).fill(8);
        cases.push_back({"chunk past the end", b});
    }
    {
        RiffBuilder b; // the file ends inside a header
        b.tag("RIFF").u32(100).tag("WAVE").tag("da");
        cases.push_back({"truncated header", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = openBuilt(c.file);
        ChunkInfo riff, data;
        ASSERT_TRUE(file->descend(riff, wanted("WAVE"), Find::Riff));
        EXPECT_FALSE(file->descend(data, wanted("data"), Find::Chunk, &riff));
    }
}

TEST_P(RiffFileTest, RejectsFilesWithoutTheForm)
{
    struct Case {
        const char* what;
        RiffBuilder file;
    };
    std::vector<Case> cases;
    cases.push_back({"other form", RiffBuilder().tag("RIFF").u32(4).tag("AVI ")});
    cases.push_back({"RIFF too small for a form", RiffBuilder().tag("RIFF").u32(2).tag("WA")});
    cases.push_back({"not RIFF", RiffBuilder().tag("RIFX").u32(4).tag("WAVE")});
    cases.push_back({"empty", RiffBuilder()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = openBuilt(c.file);
        ASSERT_TRUE(file);
        ChunkInfo riff;
        EXPECT_FALSE(file->descend(riff, wanted("WAVE"), Find::Riff));
    }
}

// A found chunk keeps the size it states; reads end at the end of the file.
TEST_P(RiffFileTest, ChunkPastTheEndIsFoundAndReadsStopAtTheEnd)
{
    RiffBuilder b;
    b.tag("RIFF").u32(0x7FFFFFFF).tag("WAVE").tag("data").u32(0xFFFFFFFFu).raw(body(3));
    auto file = openBuilt(b);
    ChunkInfo riff, data;
    ASSERT_TRUE(file->descend(riff, wanted("WAVE"), Find::Riff));
    ASSERT_TRUE(file->descend(data, wanted("data"), Find::Chunk, &riff));
    EXPECT_EQ(data.size, 0xFFFFFFFFu);
    EXPECT_EQ(data.dataEnd(), 20u + 0xFFFFFFFFull);
    ASSERT_TRUE(file->ascend(data)); // lands past the end of the file
    std::array<std::byte, 4> got{};
    EXPECT_EQ(file->read(got), 0u);
    ASSERT_TRUE(file->seek(std::int64_t(data.dataOffset)));
    EXPECT_EQ(file->read(got), 3u);
    EXPECT_EQ(file->read(got), 0u);
}

TEST(RiffFileOpenTest, MissingFileAndFolderAreRefused)
{
    EXPECT_FALSE(File::open(testsupport::sandbox().base / "missing.wav"));
    EXPECT_FALSE(File::open(testsupport::sandbox().base)); // a directory
}

TEST_P(RiffFileTest, SeekFailsCleanly)
{
    const RiffBuilder b = RiffBuilder().tag("RIFF").u32(4).tag("WAVE");
    auto file = openBuilt(b);
    ASSERT_TRUE(file->seek(6));
    EXPECT_FALSE(file->seek(-7, platform::riff::SeekOrigin::Current));
    EXPECT_EQ(file->position(), 6u);
    EXPECT_TRUE(file->seek(-2, platform::riff::SeekOrigin::End));
    EXPECT_EQ(file->position(), 10u);
}

INSTANTIATE_TEST_SUITE_P(Sources, RiffFileTest, ::testing::Values(Source::File, Source::Memory),
                         [](const ::testing::TestParamInfo<Source>& info) { return nameOf(info.param); });

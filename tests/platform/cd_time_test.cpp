// Packed CD times and the disc geometry: the byte order of the packings, the end point of a
// track, and the way between TMSF points, MSF addresses and a drive's table of contents.

#include <gtest/gtest.h>

#include "platform/cd_time.h"
#include "platform/cd_toc.h"

namespace {

using namespace platform::cd;

TEST(CdTime, PackingsPutEachFieldInItsByte)
{
    const struct {
        Tmsf tmsf;
        std::uint32_t packed;
    } tmsf[] = {
        {{5, 0, 0, 0}, 0x00000005},
        {{5, 3, 10, 0}, 0x000A0305},
        {{12, 2, 59, 74}, 0x4A3B020C},
        {{255, 255, 255, 255}, 0xFFFFFFFF},
    };
    for (const auto& c : tmsf) {
        EXPECT_EQ(pack(c.tmsf), c.packed);
        EXPECT_EQ(unpackTmsf(c.packed), c.tmsf);
    }
    const struct {
        Msf msf;
        std::uint32_t packed;
    } msf[] = {{{3, 10, 0}, 0x000A03}, {{4, 10, 37}, 0x250A04}, {{99, 59, 74}, 0x4A3B63}};
    for (const auto& c : msf) {
        EXPECT_EQ(pack(c.msf), c.packed);
        EXPECT_EQ(unpackMsf(c.packed), c.msf);
    }
    EXPECT_EQ(unpackMsf(0xFF0A0304), (Msf{4, 3, 10})) << "byte 3 is not part of an MSF value";
}

TEST(CdTime, EndPointAndSecondsOfATrack)
{
    // Track 5 of length 3:10:20 ends at TMSF (5, 3, 10, 20).
    const std::uint32_t length = pack(Msf{3, 10, 20});
    EXPECT_EQ(trackEnd(5, length), pack(Tmsf{5, 3, 10, 20}));
    EXPECT_EQ(trackEnd(5, length | 0xFF000000), pack(Tmsf{5, 3, 10, 20}));
    EXPECT_EQ(msfSeconds(length), 190u) << "frames are dropped";
    EXPECT_EQ(msfSeconds(pack(Msf{4, 10, 74})), 250u);
}

TEST(CdTime, FramesAndMsf)
{
    EXPECT_EQ(framesOf(Msf{0, 2, 0}), 150u);
    EXPECT_EQ(framesOf(Msf{1, 0, 1}), 4501u);
    EXPECT_EQ(msfOfFrames(4501), (Msf{1, 0, 1}));
    EXPECT_EQ(msfOfFrames(74), (Msf{0, 0, 74}));
    EXPECT_EQ(msfOfFrames(256 * kFramesPerMinute), (Msf{255, 59, 74})) << "what cannot be packed is capped";
}

// A pressed disc as a drive reports it (LBA form): four tracks, the first one at LBA 0.
constexpr std::int32_t kLbas[] = {0, 14250, 33000, 50287};
constexpr std::int32_t kLeadOutLba = 62000;

TEST(CdToc, DriveTableOfContentsGivesTheTrackLengths)
{
    auto toc = Toc::fromBlockAddresses(1, kLbas, kLeadOutLba);
    ASSERT_TRUE(toc);
    EXPECT_EQ(toc->trackCount(), 4u);
    EXPECT_EQ(toc->trackStart(1), 150u) << "LBA 0 is address 00:02:00";
    const struct {
        std::uint32_t track;
        Msf length;
    } lengths[] = {
        {1, {3, 10, 0}},  // 14250 frames
        {2, {4, 10, 0}},  // 18750
        {3, {3, 50, 37}}, // 17287
        {4, {2, 36, 13}}, // 11713 up to the lead-out
    };
    for (const auto& c : lengths)
        EXPECT_EQ(toc->trackLength(c.track), pack(c.length)) << "track " << c.track;
    EXPECT_FALSE(toc->trackLength(0));
    EXPECT_FALSE(toc->trackLength(5));
}

TEST(CdToc, TablesThatDescribeNoDiscAreRefused)
{
    const std::int32_t backwards[] = {0, 20000, 15000};
    const std::int32_t negative[] = {-150, 1000};
    const std::int32_t one[] = {0};
    EXPECT_FALSE(Toc::fromBlockAddresses(1, backwards, 30000));
    EXPECT_FALSE(Toc::fromBlockAddresses(1, negative, 30000));
    EXPECT_FALSE(Toc::fromBlockAddresses(1, one, 0)) << "a track ends after it starts";
    EXPECT_FALSE(Toc::fromBlockAddresses(0, one, 100)) << "track numbers start at 1";
    EXPECT_FALSE(Toc::fromBlockAddresses(99, kLbas, kLeadOutLba)) << "track 102 does not exist";
    EXPECT_FALSE(Toc::fromBlockAddresses(1, one, static_cast<std::int32_t>(kMaxAddress))) << "past 99:59:74";
    EXPECT_FALSE(Toc::fromLengths({}));
    const std::uint32_t zero[] = {300, 0};
    EXPECT_FALSE(Toc::fromLengths(zero));
}

TEST(CdToc, PointsAndAddresses)
{
    const std::uint32_t lengths[] = {14250, 18750, 17287};
    auto toc = Toc::fromLengths(lengths);
    ASSERT_TRUE(toc);
    ASSERT_EQ(toc->leadOut(), 150u + 14250 + 18750 + 17287);

    // TMSF point -> address; nullopt where the point is not on the disc.
    const struct {
        Tmsf point;
        std::optional<std::uint32_t> address;
    } points[] = {
        {{1, 0, 0, 0}, 150},
        {{2, 1, 5, 37}, 150 + 14250 + 65 * 75 + 37},
        {{1, 3, 10, 0}, 150 + 14250},                  // the end point of track 1 = the start of track 2
        {{3, 3, 50, 37}, 150 + 14250 + 18750 + 17287}, // the end of the last track is the lead-out
        {{3, 3, 50, 38}, std::nullopt},
        {{1, 4, 0, 0}, 150 + 18000}, // past its track but on the disc: plays on
        {{0, 0, 0, 0}, std::nullopt},
        {{4, 0, 0, 0}, std::nullopt},
        {{1, 0, 60, 0}, std::nullopt},
        {{1, 0, 0, 75}, std::nullopt},
    };
    for (const auto& c : points)
        EXPECT_EQ(toc->addressOfTmsf(pack(c.point)), c.address)
            << int{c.point.track} << " " << int{c.point.minutes} << ":" << int{c.point.seconds};

    // Address -> TMSF: the track it falls in; the lead-out is the end of the last track.
    EXPECT_EQ(toc->tmsfOfAddress(150 + 14250), pack(Tmsf{2, 0, 0, 0}));
    EXPECT_EQ(toc->tmsfOfAddress(150 + 14249), pack(Tmsf{1, 3, 9, 74}));
    EXPECT_EQ(toc->tmsfOfAddress(toc->leadOut()), pack(Tmsf{3, 3, 50, 37}));
    EXPECT_EQ(toc->tmsfOfAddress(0), pack(Tmsf{1, 0, 0, 0})) << "before the first track: its start";

    EXPECT_EQ(toc->addressOfMsf(pack(Msf{0, 2, 0})), 150u);
    EXPECT_FALSE(toc->addressOfMsf(pack(Msf{0, 1, 74}))) << "inside the lead-in";
    EXPECT_EQ(Toc::msfOfAddress(150 + 14250), pack(Msf{3, 12, 0}));
}

} // namespace

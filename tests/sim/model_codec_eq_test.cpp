// The codec set (vendor id, speakers, S/PDIF input) and the equalizer record.

#include <gtest/gtest.h>

#include "model_support.h"

namespace {

using namespace modeltest;
using platform::kStatusInvalidParameter;
using platform::kStatusSuccess;
using sim::kSetCodec;
using sim::kSetEqualizer;

// Checks the driver model directly, with no server or socket between: each test builds a model
// from a named machine description and reads and writes its properties by set and id. The S/PDIF
// tests follow one status word as relocks and control commands change it. The equalizer tests
// reach the same values in two ways, through single ids and through one record, and check that the
// two agree.
constexpr std::uint32_t kVendorId = 0, kSpeakers = 1, kRelock = 2, kStatus = 3;
// The status word has the lock at bit 30 and the rate code in the four bits from bit 24, so a lock
// at 48 kHz (code 2) gives 0x42000000.
constexpr std::uint32_t kLocked = 1u << 30;

std::uint32_t spdifStatus(sim::DriverModel& model)
{
    return u32At(read(model, kSetCodec, kStatus, 4), 0);
}

void relock(sim::DriverModel& model)
{
    // The write itself is the trigger.
    write32(model, kSetCodec, kRelock, le32(0));
}

TEST(Codec, VendorIdIsThreeLittleEndianWordsFromTheMachine)
{
    sim::DriverModel model(shippedMachine("codec-zq5"));
    EXPECT_EQ(read(model, kSetCodec, kVendorId, 6),
              (std::vector<std::uint8_t>{0x51, 0x5A, 0x14, 0x47, 0x13, 0x00}));
}

TEST(Codec, SpeakerMaskStartsFromTheMachineAndKeepsWhatIsWritten)
{
    sim::DriverModel model(shippedMachine("speaker-mask-107"));
    EXPECT_EQ(u32At(read(model, kSetCodec, kSpeakers, 4), 0), 0x107u);
    // The new mask replaces the old one. Merging them would read back as 0x107, because that
    // already contains both bits of 0x3.
    write32(model, kSetCodec, kSpeakers, le32(0x3));
    EXPECT_EQ(u32At(read(model, kSetCodec, kSpeakers, 4), 0), 0x3u);
}

TEST(Spdif, TheInputLocksAt48kHzAfterAutoLock)
{
    sim::DriverModel model(shippedMachine("default"));
    EXPECT_EQ(spdifStatus(model) & kLocked, 0u) << "not locked before the relock";
    relock(model);
    const std::uint32_t status = spdifStatus(model);
    EXPECT_NE(status & kLocked, 0u);
    EXPECT_EQ((status >> 24) & 0xF, 2u) << "rate code 2 = 48 kHz";
}

TEST(Spdif, WithoutASignalARelockChangesNothing)
{
    sim::DriverModel model(shippedMachine("unknown-codec"));
    relock(model);
    // The whole word is compared, so a rate code without a lock would fail as well.
    EXPECT_EQ(spdifStatus(model), 0u);
}

TEST(Spdif, TheControlChannelLocksNowOrOnTheNextRelock)
{
    sim::DriverModel model(shippedMachine("unknown-codec"));
    // With "when" set to "relock" the command only prepares the signal; without it, as in the next
    // command, the lock is immediate.
    auto reply = model.control({{"op", "spdif-lock"}, {"rate", 44100}, {"when", "relock"}});
    ASSERT_TRUE(reply["ok"]) << reply.dump();
    EXPECT_EQ(spdifStatus(model), 0u) << "the lock waits for the relock";
    relock(model);
    // Code 0 is 44.1 kHz, so only the lock bit is set. The shift binds tighter than the bitwise
    // or.
    EXPECT_EQ(spdifStatus(model), kLocked | 0u << 24);

    reply = model.control({{"op", "spdif-lock"}, {"device", 0}, {"rate", 32000}, {"noCopy", true}});
    ASSERT_TRUE(reply["ok"]) << reply.dump();
    // 32 kHz is code 3 and noCopy sets bit 1, which together with the lock makes 0x43000002.
    EXPECT_EQ(spdifStatus(model), kLocked | 3u << 24 | 2u);

    ASSERT_TRUE(model.control({{"op", "spdif-unlock"}})["ok"]);
    EXPECT_EQ(spdifStatus(model), 0u);
    // The unlock also takes the signal away, so the relock must not bring back the 32 kHz lock.
    relock(model);
    EXPECT_EQ(spdifStatus(model), 0u) << "an unplugged input stays unlocked";

    ASSERT_TRUE(model.control({{"op", "spdif-status"}, {"value", 0x0200'0000}})["ok"]);
    EXPECT_EQ(spdifStatus(model), 0x0200'0000u) << "a raw word, rate bits without the lock bit";
}

TEST(Spdif, StatusChangesAreNotSettingsToPersist)
{
    sim::DriverModel model(shippedMachine("default"));
    // Takes whatever is already marked, so the check below speaks of the relock alone.
    model.takeDirty();
    relock(model);
    EXPECT_FALSE(model.takeDirty());
}

// The record is 30 values of four bytes. Value 0 is the mask, 1 and 2 are band 0's gain and
// centre, and band k from 1 on has its gain, centre and third value at 3k, 3k+1 and 3k+2, so band
// 9 ends at 29. Among the single ids those three sit at 4k, 4k+1 and 4k+2; band 9 ends at 38, just
// before the record's own id 39.
std::vector<std::uint8_t> eqRecord(sim::DriverModel& model)
{
    return read(model, kSetEqualizer, 39, 120);
}

TEST(Equalizer, BandGainIdsWriteIntoTheRecord)
{
    sim::DriverModel model(shippedMachine("default"));
    // Band 0's gain is id 1, band k's id 4k; in the record they sit at value 1 and value 3k.
    const std::uint32_t gainIds[] = {1, 4, 8, 12, 16, 20, 24, 28, 32, 36};
    const std::size_t recordSlots[] = {1, 3, 6, 9, 12, 15, 18, 21, 24, 27};
    // Runs from -1200 for band 0 to -300 for band 9, a different gain for each, so a value in the
    // wrong slot shows. The sum is unsigned and wraps, and the cast keeps the low 32 bits, which
    // are those of the negative number.
    for (std::size_t band = 0; band < 10; ++band)
        write32(model, kSetEqualizer, gainIds[band], le32(static_cast<std::uint32_t>(-1200 + 100 * band)));
    auto record = eqRecord(model);
    for (std::size_t band = 0; band < 10; ++band) {
        const int gain = -1200 + 100 * static_cast<int>(band);
        EXPECT_EQ(i32At(record, 4 * recordSlots[band]), gain) << "band " << band;
        EXPECT_EQ(i32At(read(model, kSetEqualizer, gainIds[band], 4), 0), gain) << "band " << band;
    }
    // Gains written through the record read back through the single ids too.
    auto v = le32(static_cast<std::uint32_t>(-300));
    std::copy(v.begin(), v.end(), record.begin() + 4 * 27);
    ASSERT_EQ(request(model, kSetEqualizer, 39, sim::kPropertyWrite, record).status, kStatusSuccess);
    EXPECT_EQ(i32At(read(model, kSetEqualizer, 36, 4), 0), -300);
}

TEST(Equalizer, SingleIdsBesideTheGainsFollowTheBandLayout)
{
    sim::DriverModel model(shippedMachine("default"));
    EXPECT_EQ(i32At(read(model, kSetEqualizer, 2, 4), 0), 31) << "band 0 centre";
    EXPECT_EQ(i32At(read(model, kSetEqualizer, 5, 4), 0), 62) << "band 1 centre, id 4k+1";
    EXPECT_EQ(i32At(read(model, kSetEqualizer, 37, 4), 0), 16000) << "band 9 centre";
    write32(model, kSetEqualizer, 6, le32(77)); // band 1 third value, record slot 5
    EXPECT_EQ(i32At(eqRecord(model), 4 * 5), 77);
    // The fourth value of a band (ids 3, 7, ..., 35) is kept but is not part of the record.
    auto before = eqRecord(model);
    write32(model, kSetEqualizer, 7, le32(55));
    write32(model, kSetEqualizer, 3, le32(44));
    // Comparing the whole record shows that the two writes did not land in a neighbouring slot
    // either.
    EXPECT_EQ(eqRecord(model), before);
    EXPECT_EQ(i32At(read(model, kSetEqualizer, 7, 4), 0), 55);
    EXPECT_EQ(i32At(read(model, kSetEqualizer, 3, 4), 0), 44);
}

TEST(Equalizer, RecordHoldsTheMachinesFrequenciesAndTheyStayPut)
{
    sim::DriverModel model(shippedMachine("equalizer-on"));
    auto record = eqRecord(model);
    const std::int32_t hz[] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    EXPECT_EQ(i32At(record, 0), 0x3FF);
    // Band 0 is checked apart from the loop because its centre is at value 2, where the rule 3k+1
    // would give 1.
    EXPECT_EQ(i32At(record, 4 * 2), hz[0]);
    for (std::size_t k = 1; k < 10; ++k)
        EXPECT_EQ(i32At(record, 4 * (3 * k + 1)), hz[k]) << "band " << k;
    EXPECT_EQ(i32At(record, 4 * 27), 1200) << "band 9 gain from the machine";

    // A whole-record write changes mask, gains and third values but not the band centres.
    auto changed = record;
    // Each slot gets 7000 plus its index, so a value read back tells which slot it came from.
    for (std::size_t i = 0; i < 30; ++i) {
        auto v = le32(static_cast<std::uint32_t>(7000 + i));
        std::copy(v.begin(), v.end(), changed.begin() + 4 * i);
    }
    // The centres in this record differ from the machine's, yet the write succeeds: slots 2 and 28
    // were sent as 7002 and 7028 and read back as 31 and 16000. A centre written through its
    // single id is refused instead.
    ASSERT_EQ(request(model, kSetEqualizer, 39, sim::kPropertyWrite, changed).status, kStatusSuccess);
    auto after = eqRecord(model);
    EXPECT_EQ(i32At(after, 0), 7000);
    EXPECT_EQ(i32At(after, 4 * 2), hz[0]);
    EXPECT_EQ(i32At(after, 4 * 5), 7005) << "the third value of band 1 passes through";
    EXPECT_EQ(i32At(after, 4 * 28), hz[9]);
    EXPECT_EQ(request(model, kSetEqualizer, 2, sim::kPropertyWrite, le32(440)).status,
              kStatusInvalidParameter)
        << "a band centre alone cannot be written";
    EXPECT_EQ(i32At(eqRecord(model), 4 * 2), hz[0]);
}

} // namespace

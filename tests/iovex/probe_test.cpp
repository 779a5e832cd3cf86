/*
 * Pins down the probe's query protocol and the way it searches PCI configuration space. A query
 * sends a 32-bit value, low byte first, that is taken as a reset, a register offset or an id to
 * search for, and gets four bytes back. The probe remembers the function it last found, so an
 * answer depends on the queries before it and each sequence starts on a fresh probe. The earlier
 * tests use a PCI tree on disk; the last two use RecordingSpace, which logs each read so that the
 * order and number of reads can be checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "iovex/probe.h"
#include "pci_tree.h"
#include "sandbox.h"

using iovex::Probe;
using iovex::Status;
using testsupport::PciFunction;

namespace {

constexpr std::uint32_t kIch2 = 0x24458086;    // on 00:1f.5
constexpr std::uint32_t kVia8233 = 0x30591106; // on 00:11.5
constexpr std::uint32_t kAli = 0x545110B9;     // not in the tree
constexpr std::uint32_t kHostBridge = 0x71908086;

// The tags differ so that a register value names its function: the byte at 0x10 is 0x10 in
// kBridge, 0x50 in kVia and 0x90 in kIch.
const PciFunction kBridge{0, 0, 0, kHostBridge, 0x00};
const PciFunction kVia{0, 0x11, 5, kVia8233, 0x40};
const PciFunction kIch{0, 0x1f, 5, kIch2, 0x80};

std::unique_ptr<Probe> probeOver(const std::vector<PciFunction>& functions)
{
    auto root = testsupport::writePciTree(testsupport::sandbox().base / "pci", functions);
    auto probe = iovex::loadProbe(root);
    // A failure here does not stop the test, because ASSERT cannot be used in a function that
    // returns a value. Callers therefore assert the pointer again before using it.
    EXPECT_NE(probe, nullptr);
    return probe;
}

// Uses the raw request form rather than Probe::query, so the status and the byte count can be
// checked as well.
iovex::Reply ask(Probe& probe, std::uint32_t v, std::array<std::uint8_t, 4>& out)
{
    std::array<std::uint8_t, 4> in{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                   std::uint8_t(v >> 24)};
    return probe.deviceControl(iovex::kQueryPciIdCode, in, out);
}

std::uint32_t answerOf(const std::array<std::uint8_t, 4>& out)
{
    return std::uint32_t(out[0]) | std::uint32_t(out[1]) << 8 | std::uint32_t(out[2]) << 16 |
           std::uint32_t(out[3]) << 24;
}

} // namespace

// Each case is a run of queries on one freshly loaded probe: the found flag and the recorded
// function carry from one query to the next.
TEST(ProbeTest, QuerySequencesFollowTheFoundFlag)
{
    struct Step {
        std::uint32_t v;
        std::uint32_t answer;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A value whose low half is 0xFFFF resets and answers 0, a value up to 0x100 is an offset, and
    // others are searched for. Registers are read up to offset 0xFB; for kVia that gives the bytes
    // 3B 3C 3D 3E, as offset plus tag 0x40 wraps at 256, hence 0x3E3D3C3B. The value 0x101 finds
    // nothing and so answers the earlier id.
    const Case cases[] = {
        {"present id answers itself", {{kIch2, kIch2}, {kVia8233, kVia8233}}},
        {"absent id right after load answers 0", {{kAli, 0}}},
        {"absent id after a find answers the earlier id", {{kVia8233, kVia8233}, {kAli, kVia8233}}},
        {"reset clears, the next absent query answers 0", {{kIch2, kIch2}, {0x0000FFFF, 0}, {kAli, 0}}},
        {"any reset value with low half 0xFFFF", {{kIch2, kIch2}, {0x1234FFFF, 0}, {0x10, 0}}},
        {"reset of a present id's vendor half never searches", {{0x2445FFFF, 0}, {0x10, 0}}},
        {"offsets before any find answer 0", {{0x00, 0}, {0x10, 0}, {0xFB, 0}}},
        {"offsets read the found function's registers",
         {{kVia8233, kVia8233},
          {0x10, testsupport::pciRegister(kVia, 0x10)},
          {0x3D, testsupport::pciRegister(kVia, 0x3D)},
          {0xFB, testsupport::pciRegister(kVia, 0xFB)},
          {0x00, kVia8233}}},
        {"offsets from 0xFC up to 0x100 answer the id", {{kIch2, kIch2}, {0xFC, kIch2}, {0x100, kIch2}}},
        {"0x101 is a search, not an offset", {{kIch2, kIch2}, {0x101, kIch2}}},
        {"a later find replaces the record", {{kIch2, kIch2}, {kVia8233, kVia8233}, {kAli, kVia8233}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto probe = probeOver({kBridge, kVia, kIch});
        ASSERT_TRUE(probe);
        for (const auto& step : c.steps) {
            SCOPED_TRACE(step.v);
            // The filler makes an untouched buffer differ from a real answer of 0.
            std::array<std::uint8_t, 4> out{0xEE, 0xEE, 0xEE, 0xEE};
            auto reply = ask(*probe, step.v, out);
            EXPECT_EQ(reply.status, Status::Success);
            EXPECT_EQ(reply.bytesReturned, 4u);
            EXPECT_EQ(answerOf(out), step.answer);
        }
    }
}

TEST(ProbeTest, TheLastMatchInSearchOrderIsRecorded)
{
    // Same id three times: bus 2 comes after bus 0 whatever the device numbers, function 3 after 1.
    const PciFunction first{0, 0x1f, 0, kIch2, 0x10};
    const PciFunction middle{2, 0x01, 1, kIch2, 0x20};
    const PciFunction last{2, 0x01, 3, kIch2, 0x30};
    // The functions are written out of order, so the result cannot come from the order in which
    // the folders were made.
    auto probe = probeOver({middle, last, first});
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->query(kIch2), kIch2);
    // All three share the id, so only a register tells them apart: the byte at 0x20 is 0x30 in
    // first, 0x40 in middle and 0x50 in last.
    EXPECT_EQ(probe->query(0x20), testsupport::pciRegister(last, 0x20));
}

TEST(ProbeTest, RequestFormIsChecked)
{
    auto probe = probeOver({kIch});
    ASSERT_TRUE(probe);
    struct Case {
        const char* name;
        std::uint32_t code;
        std::size_t inputBytes, outputBytes;
        Status status;
        std::size_t returned;
    };
    // The input must be exactly 4 bytes, while the output may be longer. The code is judged before
    // the sizes, as the last case shows: with both wrong the status is NotImplemented.
    const Case cases[] = {
        {"exact sizes", iovex::kQueryPciIdCode, 4, 4, Status::Success, 4},
        {"larger output gets 4 bytes", iovex::kQueryPciIdCode, 4, 8, Status::Success, 4},
        {"8-byte input", iovex::kQueryPciIdCode, 8, 4, Status::InvalidParameter, 0},
        {"3-byte input", iovex::kQueryPciIdCode, 3, 4, Status::InvalidParameter, 0},
        {"no input", iovex::kQueryPciIdCode, 0, 4, Status::InvalidParameter, 0},
        {"2-byte output", iovex::kQueryPciIdCode, 4, 2, Status::InvalidParameter, 0},
        {"kernel-streaming property code", 0x2F0003, 4, 4, Status::NotImplemented, 0},
        {"neighbouring function code", 0x9C726408, 4, 4, Status::NotImplemented, 0},
        {"other code with bad sizes", 0x9C726410, 8, 2, Status::NotImplemented, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> in(c.inputBytes, 0);
        // The bytes spell kIch2, low byte first, and are then cut to 4 or left at 8. Shorter
        // inputs stay zero, as they are refused anyway.
        if (c.inputBytes >= 4)
            in = {0x86, 0x80, 0x45, 0x24, 0, 0, 0, 0}, in.resize(c.inputBytes);
        std::vector<std::uint8_t> out(c.outputBytes, 0xEE);
        auto reply = probe->deviceControl(c.code, in, out);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.bytesReturned, c.returned);
        if (c.status == Status::Success) {
            EXPECT_EQ(out[0], 0x86);
            EXPECT_EQ(out[3], 0x24);
            for (std::size_t i = 4; i < out.size(); ++i)
                EXPECT_EQ(out[i], 0xEE) << "byte " << i << " beyond the answer was touched";
        } else {
            // A refused request must not write to the caller's buffer.
            EXPECT_EQ(out, std::vector<std::uint8_t>(c.outputBytes, 0xEE));
        }
    }
    // These are the Windows NTSTATUS values, so the enumerators must keep their numbers.
    EXPECT_EQ(static_cast<std::uint32_t>(Status::InvalidParameter), 0xC000000Du);
    EXPECT_EQ(static_cast<std::uint32_t>(Status::NotImplemented), 0xC0000002u);
}

TEST(ProbeTest, FailedRequestsLeaveTheFoundFlagAlone)
{
    auto probe = probeOver({kIch});
    ASSERT_TRUE(probe);
    ASSERT_EQ(probe->query(kIch2), kIch2);
    // The first four bytes alone would be a valid reset; the 8-byte length is what gets the
    // request refused.
    std::array<std::uint8_t, 8> reset{0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    std::array<std::uint8_t, 4> out{};
    EXPECT_EQ(probe->deviceControl(iovex::kQueryPciIdCode, reset, out).status, Status::InvalidParameter);
    // An absent id answers the earlier find while the flag is set. Had the reset taken effect,
    // this would be 0.
    EXPECT_EQ(probe->query(kAli), kIch2);
}

namespace {

// Records every read; bus 0 and 3 exist, bus 0 holds one function at device 2.
class RecordingSpace final : public iovex::PciSpace {
public:
    struct Read {
        unsigned bus, device, function;
        std::size_t bytes;
    };
    // Refers to the test's own vector because the probe takes ownership of the space. The vector
    // must outlive the probe, so the tests declare it first.
    std::vector<Read>& reads;
    explicit RecordingSpace(std::vector<Read>& r) : reads(r) {}

    std::size_t read(unsigned bus, iovex::PciFunctionAddress a, std::span<std::uint8_t> buffer) override
    {
        reads.push_back({bus, a.device, a.function, buffer.size()});
        // Zero bytes tells the probe that the bus does not exist, so it moves on to the next bus.
        if (bus != 0 && bus != 3)
            return 0;
        // An absent function on an existing bus reads as all ones, as on real PCI hardware.
        std::fill(buffer.begin(), buffer.end(), 0xFF);
        if (bus == 0 && a.device == 2 && a.function == 0) {
            buffer[0] = 0x86, buffer[1] = 0x80, buffer[2] = 0x45, buffer[3] = 0x24;
        }
        return buffer.size();
    }
};

} // namespace

TEST(ProbeTest, SearchVisitsEveryAddressInOrderAndSkipsMissingBuses)
{
    std::vector<RecordingSpace::Read> reads;
    Probe probe(std::make_unique<RecordingSpace>(reads));
    EXPECT_EQ(probe.query(kIch2), kIch2);

    // Two existing buses read in full, 253 missing ones read once each, then the 256-byte read.
    ASSERT_EQ(reads.size(), 2 * 256 + 253 + 1);
    // The search reads 64 bytes per function; the last read goes back to the match for its full
    // 256 bytes and is left out here.
    for (std::size_t i = 0; i + 1 < reads.size(); ++i)
        ASSERT_EQ(reads[i].bytes, 64u) << "read " << i;
    EXPECT_EQ(reads.back().bytes, 256u);
    EXPECT_EQ(reads.back().bus, 0u);
    EXPECT_EQ(reads.back().device, 2u);

    // Bus 0 in (device, function) order, then bus 1 tried once, bus 2 once, bus 3 in full.
    EXPECT_EQ(reads[0].device, 0u);
    // With 8 functions per device, index 9 is device 1, function 1.
    EXPECT_EQ(reads[9].device, 1u);
    EXPECT_EQ(reads[9].function, 1u);
    // Bus 0 fills indexes 0 to 255 and buses 1 and 2 take one each, so bus 3 covers 258 to 513 and
    // bus 4 comes at 514.
    EXPECT_EQ(reads[256].bus, 1u);
    EXPECT_EQ(reads[257].bus, 2u);
    EXPECT_EQ(reads[258].bus, 3u);
    EXPECT_EQ(reads[258 + 255].bus, 3u);
    EXPECT_EQ(reads[258 + 255].device, 31u);
    EXPECT_EQ(reads[258 + 255].function, 7u);
    EXPECT_EQ(reads[258 + 256].bus, 4u);
    // The last entry is the 256-byte read, so the one before it is the final step of the search.
    EXPECT_EQ(reads[reads.size() - 2].bus, 254u) << "bus 255 is never searched";
}

TEST(ProbeTest, OneProbeReadsEachHeaderOnceAndAResetScansAgain)
{
    std::vector<RecordingSpace::Read> reads;
    Probe probe(std::make_unique<RecordingSpace>(reads));
    // 32 devices of 8 functions make 256 reads for each of the two existing buses. Of buses 0 to
    // 254, the other 253 cost one read each, 765 in all.
    constexpr std::size_t kScan = 2 * 256 + 253;
    auto headerReads = [&] {
        // Counting 64-byte reads leaves out the 256-byte read that follows a find.
        return std::count_if(reads.begin(), reads.end(), [](const auto& r) { return r.bytes == 64u; });
    };

    // An identification's worth of searches, absent ids among them: one scan in all.
    for (std::uint32_t id : {kAli, kVia8233, 0x71958086u, kIch2, kAli})
        probe.query(id);
    EXPECT_EQ(headerReads(), std::ptrdiff_t(kScan));
    EXPECT_EQ(probe.query(kAli), kIch2) << "the record still comes from the one scan";

    // The reset drops the stored headers along with the found flag, so the next search reads the
    // buses again and the total becomes 1530.
    probe.query(0x0000FFFF);
    EXPECT_EQ(probe.query(kIch2), kIch2);
    EXPECT_EQ(headerReads(), std::ptrdiff_t(2 * kScan));
}

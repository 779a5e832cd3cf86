// The card state block: what readers see while the driver writes, goes away and comes back,
// and what they make of files that are not a live block.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "card_state_layout.h"
#include "dsp/card_state_block.h"
#include "sandbox.h"

namespace {

using dsp::CardState;
using dsp::CardStateReader;
using dsp::CardStateWriter;
using dsp::ReadStatus;

// A state whose every field carries `k`, so a mix of two writes shows.
CardState stamped(std::int32_t k)
{
    CardState s;
    s.eaxEnable = s.voiceCancel = s.keyShift = s.agcEnable = k;
    s.speakerMask = static_cast<std::uint32_t>(k);
    s.listener.room = s.listener.roomHF = s.listener.reflections = s.listener.reverb = k;
    s.listener.environment = s.listener.flags = static_cast<std::uint32_t>(k);
    for (float* f : {&s.listener.roomRolloffFactor, &s.listener.decayTime, &s.listener.decayHFRatio,
                     &s.listener.reflectionsDelay, &s.listener.reverbDelay, &s.listener.environmentSize,
                     &s.listener.environmentDiffusion, &s.listener.airAbsorptionHF})
        *f = static_cast<float>(k);
    s.equalizer.values.fill(k);
    return s;
}

std::filesystem::path blockPath()
{
    return dsp::cardStatePath(testsupport::sandbox().runtime);
}

std::unique_ptr<CardStateWriter> makeWriter(const CardState& initial)
{
    std::error_code error;
    auto writer = CardStateWriter::create(blockPath(), initial, error);
    EXPECT_TRUE(writer) << error.message();
    return writer;
}

// A block file written by hand: a header as a writer would leave it, changed by `edit`.
void plantBlock(const std::function<void(dsp::detail::BlockHeader&)>& edit,
                std::size_t size = dsp::detail::kBlockSize)
{
    alignas(8) std::array<char, dsp::detail::kBlockSize> image{};
    auto* h = reinterpret_cast<dsp::detail::BlockHeader*>(image.data());
    h->magic = dsp::detail::kBlockMagic;
    h->version = dsp::kCardStateBlockVersion;
    h->payloadSize = sizeof(CardState);
    h->writerPid = static_cast<std::uint32_t>(::getpid());
    h->generation = 42;
    h->open.store(1);
    const CardState state = stamped(5);
    std::memcpy(image.data() + dsp::detail::kPayloadOffset, &state, sizeof state);
    edit(*h);
    std::ofstream(blockPath(), std::ios::binary).write(image.data(), static_cast<std::streamsize>(size));
}

TEST(CardStateBlock, ReaderSeesWhatTheWriterPublishes)
{
    auto writer = makeWriter(stamped(1));
    CardStateReader reader(blockPath());
    CardState got;
    EXPECT_EQ(reader.read(got), ReadStatus::NoDriver); // not mapped before the first refresh
    reader.refresh();
    ASSERT_EQ(reader.read(got), ReadStatus::Ok);
    EXPECT_EQ(got, stamped(1));
    EXPECT_EQ(reader.generation(), writer->generation());
    writer->publish(stamped(2));
    ASSERT_EQ(reader.read(got), ReadStatus::Ok); // no refresh needed to follow writes
    EXPECT_EQ(got, stamped(2));
    EXPECT_EQ(::access(blockPath().c_str(), W_OK | R_OK), 0);
    struct stat st {};
    ASSERT_EQ(::stat(blockPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(CardStateBlock, DriverGoingAwayAndComingBack)
{
    CardStateReader reader(blockPath());
    CardState got;
    reader.refresh();
    EXPECT_EQ(reader.read(got), ReadStatus::NoDriver); // never started

    auto first = makeWriter(stamped(1));
    reader.refresh();
    ASSERT_EQ(reader.read(got), ReadStatus::Ok);
    const std::uint64_t firstGeneration = reader.generation();

    first.reset();
    EXPECT_EQ(reader.read(got), ReadStatus::NoDriver); // at once, before any refresh
    EXPECT_FALSE(std::filesystem::exists(blockPath()));
    reader.refresh();
    EXPECT_EQ(reader.read(got), ReadStatus::NoDriver);

    auto second = makeWriter(stamped(7));
    EXPECT_EQ(reader.read(got), ReadStatus::NoDriver); // picked up by the next refresh
    reader.refresh();
    ASSERT_EQ(reader.read(got), ReadStatus::Ok);
    EXPECT_EQ(got, stamped(7));
    EXPECT_NE(reader.generation(), firstGeneration);
}

TEST(CardStateBlock, ANewWriterReplacesTheOldBlockUnderItsReaders)
{
    auto old = makeWriter(stamped(1));
    CardStateReader reader(blockPath());
    reader.refresh();
    auto replacement = makeWriter(stamped(2));
    CardState got;
    reader.refresh();
    ASSERT_EQ(reader.read(got), ReadStatus::Ok);
    EXPECT_EQ(got, stamped(2));
    old.reset(); // must not remove the replacement's file
    reader.refresh();
    ASSERT_EQ(reader.read(got), ReadStatus::Ok);
    EXPECT_EQ(got, stamped(2));
}

TEST(CardStateBlock, ABlockWhoseWriterDiedIsStale)
{
    // No process has this id (it lies above the kernel's pid limit).
    plantBlock([](dsp::detail::BlockHeader& h) { h.writerPid = 0x7FFFFFF0; });
    CardStateReader reader(blockPath());
    reader.refresh();
    CardState got;
    EXPECT_EQ(reader.read(got), ReadStatus::NoDriver);
    auto writer = makeWriter(stamped(3));
    reader.refresh();
    ASSERT_EQ(reader.read(got), ReadStatus::Ok);
    EXPECT_EQ(got, stamped(3));
}

TEST(CardStateBlock, FilesThatAreNotALiveBlockReadAsNoDriver)
{
    using Header = dsp::detail::BlockHeader;
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"short file", [] { plantBlock([](Header&) {}, 100); }},
        {"empty file", [] { plantBlock([](Header&) {}, 0); }},
        {"foreign magic", [] { plantBlock([](Header& h) { h.magic = 0x12345678; }); }},
        {"other version", [] { plantBlock([](Header& h) { h.version = 99; }); }},
        {"other payload size", [] { plantBlock([](Header& h) { h.payloadSize = 4; }); }},
        {"closed by its writer", [] { plantBlock([](Header& h) { h.open.store(0); }); }},
        {"a folder", [] { std::filesystem::create_directory(blockPath()); }},
        {"a fifo", [] { ASSERT_EQ(::mkfifo(blockPath().c_str(), 0600), 0); }},
        {"a link to a good block",
         [] {
             plantBlock([](Header&) {});
             std::filesystem::rename(blockPath(), blockPath().string() + ".real");
             std::filesystem::create_symlink(blockPath().string() + ".real", blockPath());
         }},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        std::filesystem::remove_all(blockPath(), ignored);
        c.plant();
        CardStateReader reader(blockPath());
        reader.refresh();
        CardState got;
        EXPECT_EQ(reader.read(got), ReadStatus::NoDriver) << c.what;
    }
}

TEST(CardStateBlock, AWriteInProgressMakesTheReaderKeepItsState)
{
    plantBlock([](dsp::detail::BlockHeader& h) { h.sequence.store(3); }); // odd: mid-write
    CardStateReader reader(blockPath());
    reader.refresh();
    CardState got = stamped(9);
    EXPECT_EQ(reader.read(got), ReadStatus::Busy);
    EXPECT_EQ(got, stamped(9));
}

TEST(CardStateBlock, ReadsAreNeverTornUnderAConcurrentWriter)
{
    auto writer = makeWriter(stamped(0));
    // Enough whole reads of the writer's own states (not the initial one, which a reader can see
    // many times before the writer's thread is even scheduled) and enough writes to have met each
    // other many times; the deadline only bounds a machine too busy to schedule both threads.
    constexpr int kEnough = 20000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::atomic<bool> done{false};
    std::atomic<std::int32_t> published{0};
    std::thread publisher([&] {
        for (std::int32_t k = 1; !done.load(std::memory_order_relaxed); ++k) {
            writer->publish(stamped(k));
            published.store(k, std::memory_order_relaxed);
        }
    });
    CardStateReader reader(blockPath());
    reader.refresh();
    int okWhileWriting = 0, torn = 0;
    std::int32_t last = -1;
    bool backwards = false;
    while ((okWhileWriting < kEnough || published.load(std::memory_order_relaxed) < kEnough) &&
           std::chrono::steady_clock::now() < deadline) {
        CardState got;
        if (reader.read(got) != ReadStatus::Ok)
            continue;
        if (got.eaxEnable > 0)
            ++okWhileWriting;
        if (got != stamped(got.eaxEnable))
            ++torn;
        backwards = backwards || got.eaxEnable < last;
        last = got.eaxEnable;
    }
    done = true;
    publisher.join();
    EXPECT_GE(okWhileWriting, kEnough);
    EXPECT_GE(published.load(), kEnough);
    EXPECT_EQ(torn, 0);
    EXPECT_FALSE(backwards);
    // Once the writer rests, the reader sees exactly its last state.
    CardState final;
    ASSERT_EQ(reader.read(final), ReadStatus::Ok);
    EXPECT_EQ(final, stamped(published.load()));
}

TEST(CardStateBlock, WriterFailsCleanlyWithoutItsFolder)
{
    std::error_code error;
    auto writer = CardStateWriter::create(testsupport::sandbox().runtime / "missing" / "card-state",
                                          CardState{}, error);
    EXPECT_FALSE(writer);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST(RefreshTimer, DueFirstThenTwiceASecondOfAudio)
{
    dsp::RefreshTimer timer(48000);
    EXPECT_TRUE(timer.advance(256));
    int due = 0;
    for (int i = 0; i < 48000 * 2 / 256; ++i)
        due += timer.advance(256) ? 1 : 0;
    EXPECT_EQ(due, 3); // 2 s of audio after the first: one refresh per 0.5 s, the last not yet due
}

} // namespace

// The player against a device that holds every buffer until the test lets it play: buffer
// sizes, the order of device requests, the end of the sound, stop in the middle, result codes.
#include <gtest/gtest.h>

#include "held_wave_out.h"
#include "riff_builder.h"
#include "test_sound.h"
#include "wave_test_support.h"

using testsupport::RiffBuilder;
using wavetest::DoneCounter;

namespace {

// Fixture shared by the tests below: a player wired to a device double that keeps each buffer
// queued until release() is called. A test writes a sound, opens and plays it, then releases
// buffers in steps and compares the device's operation log and the recorded samples with what it
// expects. Because nothing plays by itself, the state between two releases can be checked exactly.
class WavePlayerHeldTest : public ::testing::Test {
protected:
    std::string writeSound(const RiffBuilder& b, const char* name = "sound.wav")
    {
        const auto path = testsupport::sandbox().base / name;
        b.write(path);
        return path.string();
    }
    // Keeps the samples in the member sound, so that a test can compare them with what reached the
    // device. Each call replaces both that member and sound.wav, so only the latest sound can be
    // compared.
    std::string writeMono(std::uint32_t rate, std::size_t samples)
    {
        sound = wavetest::rampSound(samples);
        return writeSound(testsupport::monoWave(rate, sound));
    }
    // Everything written to the device, as one stream.
    std::vector<std::int16_t> stream() const
    {
        // Buffers are joined in the order written. An empty end buffer adds no samples, so the
        // result is the interleaved frames of the whole sound, all channels included.
        std::vector<std::int16_t> all;
        for (const auto& buffer : output.written()) {
            const auto samples = wavetest::asSamples(buffer);
            all.insert(all.end(), samples.begin(), samples.end());
        }
        return all;
    }
    std::vector<std::string> operationsAfterOpen() const
    {
        auto ops = output.operations();
        // The "open" entry itself stays as the first element; only what came before it is dropped.
        // If the device was never opened, find returns the end and the result is empty.
        ops.erase(ops.begin(), std::find(ops.begin(), ops.end(), "open"));
        return ops;
    }

    HeldWaveOutService output;
    DoneCounter done;
    // Declared after output and done because it is built on output and reports to done: members
    // are destroyed in reverse order, so the player goes first while both still exist.
    CWavePlayer player{output};
    std::vector<std::int16_t> sound;
};

using Ops = std::vector<std::string>;

} // namespace

// The sound has 7 * 5512 + 10 = 38594 samples, so it needs eight writes: six are queued by Play
// and two are left for the refills.
TEST_F(WavePlayerHeldTest, QueuesSixQuarterSecondBuffersWhilePausedAndRefillsAsTheyReturn)
{
    // 22050 Hz: 5512 frames of 12 bytes per buffer; seven full buffers and 10 frames.
    ASSERT_TRUE(player.Open(done.target(), writeMono(22050, 7 * 5512 + 10)));
    ASSERT_EQ(player.Play(0x20, 6), kWavePlayOk);
    // A quarter second at 22050 Hz is 5512.5 frames, cut to 5512; times 6 channels of 2 bytes that
    // is 5512 * 12 = 66144 bytes.
    const std::string full = "write 66144";
    // The device is paused before the first write and restarted after the sixth, so no buffer
    // starts to play before all six are queued.
    EXPECT_EQ(operationsAfterOpen(), (Ops{"open", "pause", full, full, full, full, full, full, "restart"}));

    // The mono file goes out as six-channel 16-bit frames: 6 * 2 = 12 bytes per frame, and a
    // channel mask of 0x3F with one bit for each of the six channels. The extra size of 22 is what
    // the extensible format adds to the basic header.
    const auto format = output.lastFormat();
    ASSERT_TRUE(format);
    EXPECT_EQ(format->formatTag, 0xFFFE);
    EXPECT_EQ(format->channels, 6);
    EXPECT_EQ(format->samplesPerSec, 22050u);
    EXPECT_EQ(format->avgBytesPerSec, 22050u * 12);
    EXPECT_EQ(format->blockAlign, 12);
    EXPECT_EQ(format->bitsPerSample, 16);
    EXPECT_EQ(format->extraSize, 22);
    EXPECT_EQ(format->validBitsPerSample, 16);
    EXPECT_EQ(format->channelMask, 0x3Fu);
    EXPECT_EQ(format->subFormat, platform::kSubtypePcm);

    ASSERT_TRUE(output.release(1)); // refilled whole
    ASSERT_TRUE(output.release(1)); // refilled with the last 10 frames: the end of the sound
    // With six queued again, releasing five leaves exactly one: the 10-frame buffer that carries
    // the end.
    ASSERT_TRUE(output.waitQueued(6));
    ASSERT_TRUE(output.release(5));
    EXPECT_EQ(done.count(), 0) << "reported before the buffer with the end had played";
    ASSERT_TRUE(output.release(1));
    EXPECT_TRUE(done.waitFor(1));
    EXPECT_EQ(done.lastPlayer(), &player);
    // The five full buffers released before the last one came back after the file had been read to
    // its end, so none of them was written again.
    EXPECT_EQ(output.queuedCount(), 0u) << "buffers after the end are left idle";

    const auto ops = operationsAfterOpen();
    EXPECT_EQ(ops[ops.size() - 2], full);
    // The remaining 10 frames take 10 * 12 = 120 bytes: the last buffer is written short, not
    // padded to full size.
    EXPECT_EQ(ops.back(), "write 120");
    wavetest::expectSoundInSlot(stream(), sound, 6, 5);

    player.Pause();
    player.Stop();
    EXPECT_FALSE(output.deviceOpen());
}

// The slot is the position of the speaker's bit among the set bits of the channel mask, not the
// bit number. For four channels the mask is 0x33 (bits 0, 1, 4 and 5), so 0x10, bit 4, is the
// third set bit and gives slot 2. When the clicked mask has several bits, as 0x0C does, the lowest
// one decides.
TEST_F(WavePlayerHeldTest, FormatAndSlotFollowChannelsAndMask)
{
    struct Case {
        std::uint32_t mask;
        int channels;
        std::uint32_t channelMask;
        int slot;
    };
    // Four channels carry front left, front right, rear left, rear right: the rear speakers
    // are slots 2 and 3 of their frames (slots 4 and 5 would lie outside them).
    const Case cases[] = {{0x02, 2, 0x03, 1}, {0x03, 2, 0x03, 0}, {0x10, 4, 0x33, 2}, {0x20, 4, 0x33, 3},
                          {0x30, 4, 0x33, 2}, {0x04, 6, 0x3F, 2}, {0x0C, 6, 0x3F, 2}, {0x20, 6, 0x3F, 5}};
    const std::string file = writeMono(8000, 500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // A device and player of its own for each case, so that lastFormat() and written() speak
        // of this case alone.
        HeldWaveOutService device;
        CWavePlayer p(device);
        ASSERT_TRUE(p.Open(done.target(), file));
        ASSERT_EQ(p.Play(c.mask, c.channels), kWavePlayOk);
        EXPECT_EQ(device.lastFormat()->channels, c.channels);
        EXPECT_EQ(device.lastFormat()->channelMask, c.channelMask);
        // 500 samples are less than the 2000 frames of a buffer at 8000 Hz, so a single short
        // write holds the whole sound.
        ASSERT_EQ(device.written().size(), 1u);
        const auto frames = wavetest::asSamples(device.written()[0]);
        wavetest::expectSoundInSlot(frames, sound, c.channels, c.slot);
        p.Close();
    }
}

// 4000 samples fill two buffers of 2000 frames (24000 bytes each) with nothing over. The end then
// travels in a third write of 0 bytes, and it is the return of that buffer, not of the last full
// one, that reports the end.
TEST_F(WavePlayerHeldTest, AnExactMultipleOfABufferEndsWithAnEmptyBuffer)
{
    ASSERT_TRUE(player.Open(done.target(), writeMono(8000, 2 * 2000)));
    ASSERT_EQ(player.Play(0x01, 6), kWavePlayOk);
    EXPECT_EQ(operationsAfterOpen(),
              (Ops{"open", "pause", "write 24000", "write 24000", "write 0", "restart"}));
    ASSERT_TRUE(output.release(2));
    EXPECT_EQ(done.count(), 0);
    ASSERT_TRUE(output.release(1));
    EXPECT_TRUE(done.waitFor(1));
}

TEST_F(WavePlayerHeldTest, StopInTheMiddleReturnsEveryBufferAndReportsNothing)
{
    ASSERT_TRUE(player.Open(done.target(), writeMono(8000, 20 * 2000)));
    ASSERT_EQ(player.Play(0x02, 6), kWavePlayOk);
    ASSERT_TRUE(output.release(2));
    // A copy, taken before the stop, to compare with the first buffer of the second run.
    const auto firstBuffer = output.written().front();
    player.Pause();
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(output.deviceOpen());
    EXPECT_EQ(output.queuedCount(), 0u);
    const auto ops = operationsAfterOpen();
    ASSERT_GE(ops.size(), 3u);
    // Pause gives "pause"; Stop then resets the device, which hands back the queued buffers,
    // before closing it. The sound did not reach its end, so no end message is counted.
    EXPECT_EQ((Ops{ops.end() - 3, ops.end()}), (Ops{"pause", "reset", "close"}));
    EXPECT_EQ(done.count(), 0);

    // A new test starts the sound from its beginning.
    ASSERT_EQ(player.Play(0x02, 6), kWavePlayOk);
    const auto written = output.written();
    // The second Play queues six buffers and none is released, so the sixth from the back is the
    // first of the new run. Its match with firstBuffer shows that reading went back to the start
    // of the data.
    EXPECT_EQ(written[written.size() - 6], firstBuffer);
    player.Close(); // closing while playing stops first
    EXPECT_FALSE(output.deviceOpen());
}

TEST_F(WavePlayerHeldTest, PlayOnAPausedPlayerResumesIt)
{
    ASSERT_TRUE(player.Open(done.target(), writeMono(8000, 20 * 2000)));
    ASSERT_EQ(player.Play(0x01, 6), kWavePlayOk);
    player.Pause();
    EXPECT_TRUE(player.IsPlaying()) << "a paused player counts as playing";
    ASSERT_EQ(player.Play(0x01, 6), kWavePlayOk);
    const auto ops = operationsAfterOpen();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "open"), 1);
    // "restart" directly after "pause" means that the second Play neither opened the device again
    // nor wrote more buffers.
    EXPECT_EQ((Ops{ops.end() - 2, ops.end()}), (Ops{"pause", "restart"}));
}

TEST_F(WavePlayerHeldTest, PlayResultCodes)
{
    EXPECT_EQ(player.Play(0x01, 6), kWavePlayNoFile);
    ASSERT_TRUE(player.Open(done.target(), writeMono(8000, 100)));
    struct Case {
        std::uint32_t mask;
        int channels;
    };
    // The first three masks name a speaker outside the layout: 0x04 is not in 0x03, 0x08 not in
    // 0x33, 0x40 not in 0x3F. Then come channel counts other than 2, 4 and 6, and last a mask with
    // no speaker at all.
    const Case refused[] = {{0x04, 2}, {0x08, 4}, {0x40, 6}, {0x01, 3}, {0x01, 8}, {0x01, 0}, {0, 6}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(player.Play(c.mask, c.channels), kWavePlayBadChannels);
        EXPECT_FALSE(player.IsPlaying());
    }
    EXPECT_TRUE(output.operations().empty()) << "no device is opened for a refused mask";

    // The device's own error code comes back from Play unchanged. The file stays open after the
    // failure, so the next Play needs no new Open.
    output.failNextOpen(platform::WaveOutError::Allocated);
    EXPECT_EQ(player.Play(0x01, 6), std::uint32_t(platform::WaveOutError::Allocated));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Play(0x01, 6), kWavePlayOk) << "a further click tries again";
}

TEST_F(WavePlayerHeldTest, UnusableFilesAreRefused)
{
    // This local hides the fixture's sound, which writeMono replaces on every pass of the loop
    // below; the bytes put into the bad files stay the same.
    const auto sound = testsupport::samplesAsBytes(wavetest::rampSound(64));
    struct Case {
        const char* what;
        RiffBuilder file;
    };
    std::vector<Case> cases;
    // Each call starts a fresh builder. The lambda returns by value, so the builder is moved out
    // before the temporary it was chained on is gone.
    auto wave = [] { return std::move(RiffBuilder().tag("RIFF").u32(0).tag("WAVE")); };
    cases.push_back(
        {"no WAVE form",
         RiffBuilder().tag("RIFF").u32(0).tag("AVI ").fmt(1, 8000, 16).chunk("data", sound).fixRiffSize()});
    cases.push_back({"no fmt chunk", wave().chunk("data", sound).fixRiffSize()});
    cases.push_back({"no data chunk", wave().fmt(1, 8000, 16).fixRiffSize()});
    // Both chunks are valid here; only their order is wrong, since the format has to be known by
    // the time the data is reached.
    cases.push_back({"data before fmt", wave().chunk("data", sound).fmt(1, 8000, 16).fixRiffSize()});
    cases.push_back({"stereo", wave().fmt(2, 8000, 16).chunk("data", sound).fixRiffSize()});
    cases.push_back({"8-bit", wave().fmt(1, 8000, 8).chunk("data", sound).fixRiffSize()});
    cases.push_back({"stereo in a 64 KiB fmt chunk",
                     wave().fmt(2, 8000, 16, 65536 - 18).chunk("data", sound).fixRiffSize()});
    // These 14 bytes stop just before the bits-per-sample field, so the player cannot tell that
    // the samples are 16-bit.
    cases.push_back({"fmt chunk too short for the sample size",
                     wave()
                         .chunk("fmt ", {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0, 0, 0, 0, 2, 0})
                         .chunk("data", sound)
                         .fixRiffSize()});
    // The header announces 1000 bytes, but only one small fmt chunk follows it before the file
    // ends.
    cases.push_back({"fmt chunk past the end of the file", wave().tag("fmt ").u32(1000).fmt(1, 8000, 16)});
    cases.push_back({"sampling rate 0", wave().fmt(1, 0, 16).chunk("data", sound).fixRiffSize()});
    cases.push_back({"not RIFF at all", RiffBuilder().tag("just some text, not a sound file")});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without an open file beforehand, kWavePlayNoFile below would prove nothing; with it, the
        // code shows that a failed Open also lets go of the file opened earlier.
        ASSERT_TRUE(player.Open(done.target(), writeMono(8000, 10))) << "a good file first";
        EXPECT_FALSE(player.Open(done.target(), writeSound(c.file, "bad.wav")));
        EXPECT_EQ(player.Play(0x01, 6), kWavePlayNoFile) << "the previous file was closed";
    }
    EXPECT_FALSE(player.Open(done.target(), (testsupport::sandbox().base / "missing.wav").string()));
    EXPECT_TRUE(output.operations().empty());
}

// The first folder holds only a directory of that name and is passed over; the second and third
// both hold the file, and the earlier one wins.
TEST_F(WavePlayerHeldTest, ABareNameIsLookedForInTheSearchDirectoriesInOrder)
{
    const auto first = testsupport::sandbox().base / "first";
    const auto second = testsupport::sandbox().base / "second";
    const auto third = testsupport::sandbox().base / "third";
    for (const auto& dir : {first, second, third})
        std::filesystem::create_directories(dir);
    testsupport::monoWave(8000, wavetest::rampSound(10)).write(second / "zelmora.wav");
    testsupport::monoWave(8000, wavetest::rampSound(10)).write(third / "zelmora.wav");
    std::filesystem::create_directories(first / "zelmora.wav"); // a directory does not count

    CWavePlayer searching(output, {first, second, third});
    ASSERT_TRUE(searching.Open(done.target(), "zelmora.wav"));
    EXPECT_EQ(searching.OpenedPath(), second / "zelmora.wav");
    EXPECT_FALSE(searching.Open(done.target(), "other.wav"));
    // A name with a directory is opened as it is.
    ASSERT_TRUE(searching.Open(done.target(), (third / "zelmora.wav").string()));
    EXPECT_EQ(searching.OpenedPath(), third / "zelmora.wav");
}

// The page's player finds its folders on the first open, not when it is made: a sheet that never
// plays does not read the install layout. They are asked for once.
TEST_F(WavePlayerHeldTest, FoldersGivenLaterAreAskedForOnceOnTheFirstOpen)
{
    const auto folder = testsupport::sandbox().base / "late";
    int asked = 0;
    // The lambda refers to asked and folder, which are declared before the player and so outlive
    // it.
    CWavePlayer player(output, [&] {
        ++asked;
        return std::vector{folder};
    });
    EXPECT_EQ(asked, 0);
    std::filesystem::create_directories(folder);
    testsupport::monoWave(8000, wavetest::rampSound(10)).write(folder / "zelmora.wav");
    ASSERT_TRUE(player.Open(done.target(), "zelmora.wav"));
    EXPECT_EQ(player.OpenedPath(), folder / "zelmora.wav");
    // The second Open searches again by bare name but uses the folders already obtained, so the
    // count stays at 1.
    ASSERT_TRUE(player.Open(done.target(), "zelmora.wav"));
    EXPECT_EQ(asked, 1);
}

// The page's own search: installed, the sound is found in the suite's sound folder, after a copy
// in the system root that takes its place; from the build folder only the applet's own folder and
// the system folders count, so a program that is not beside the sound does not find it.
TEST_F(WavePlayerHeldTest, TheInstalledTestSoundIsLookedForAfterTheSystemFolders)
{
    // An installed tree is imitated in the sandbox, with the sound only in its share folder, so a
    // successful Open can only have found it through the layout.
    const auto prefix = testsupport::sandbox().base / "usr";
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "lib/ostrel");
    std::filesystem::create_directories(prefix / "share/ostrel/sounds");
    const auto installed = prefix / "share/ostrel/sounds" / kTestSoundName;
    testsupport::monoWave(8000, wavetest::rampSound(10)).write(installed);
    const platform::InstallLayout layout =
        platform::installLayoutFor(prefix / "bin", {"bin", "lib", "share"});

    CWavePlayer player(output, testSoundSearchDirs(prefix / "lib/ostrel", layout));
    ASSERT_TRUE(player.Open(done.target(), kTestSoundName));
    EXPECT_EQ(player.OpenedPath(), installed);

    const auto own = testsupport::sandbox().root / kTestSoundName;
    testsupport::monoWave(8000, wavetest::rampSound(10)).write(own);
    // The same player now finds the copy just written to the system root: the folders are searched
    // anew on each Open, and the root comes before the installed sound folder.
    ASSERT_TRUE(player.Open(done.target(), kTestSoundName));
    EXPECT_EQ(player.OpenedPath(), own);

    // The applet folder is the same as above, but the layout is now that of the running test
    // program instead of the imitated tree.
    const auto buildDirs = testSoundSearchDirs(prefix / "lib/ostrel", platform::installLayout());
    EXPECT_EQ(buildDirs.size(), 3u) << "the build folder adds no place to look";
}

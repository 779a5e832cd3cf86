// The player end to end through ALSA: a "file" PCM records the stream the device was given.
#include <gtest/gtest.h>

#include "riff_builder.h"
#include "wave_test_support.h"

using testsupport::RiffBuilder;
using testsupport::samplesAsBytes;
using wavetest::AlsaCapture;
using wavetest::DoneCounter;

namespace {

struct Played {
    std::vector<std::int16_t> stream;
    int doneMessages = 0;
};

// Plays `file` through the capture PCM as the page does: open, play, wait for the end message,
// pause and stop.
Played playThroughAlsa(const RiffBuilder& file, std::uint32_t mask, int channels)
{
    AlsaCapture capture;
    auto output = platform::makeAlsaWaveOutService(AlsaCapture::kDevice);
    const auto path = testsupport::sandbox().base / "sound.wav";
    file.write(path);
    DoneCounter done;
    Played result;
    {
        CWavePlayer player(*output);
        EXPECT_TRUE(player.Open(done.target(), path.string()));
        EXPECT_EQ(player.Play(mask, channels), kWavePlayOk);
        EXPECT_TRUE(player.IsPlaying());
        EXPECT_TRUE(done.waitFor(1)) << "the end of the sound was never reported";
        EXPECT_EQ(done.lastPlayer(), &player);
        player.Pause();
        player.Stop();
        EXPECT_FALSE(player.IsPlaying());
    }
    result.stream = capture.played();
    result.doneMessages = done.count();
    return result;
}

int slotOf(std::uint32_t mask)
{
    return std::countr_zero(mask);
}

} // namespace

TEST(WavePlayerAlsaTest, PlaysTheSoundInTheClickedSpeakersSlotOnly)
{
    struct Case {
        const char* what;
        std::uint32_t rate;
        std::size_t samples;
        std::uint32_t mask;
        int channels;
    };
    const Case cases[] = {
        {"shorter than one buffer", 44100, 1000, 0x04, 6},
        {"exact multiple of a buffer (final empty buffer)", 8000, 3 * 2000, 0x08, 6},
        {"more than six buffers (refilled as they return)", 8000, 8 * 2000 + 123, 0x20, 6},
        {"22050 Hz", 22050, 5512 * 2 + 17, 0x10, 6},
        {"front right of four channels", 11025, 4000, 0x02, 4},
        {"front left of two channels", 11025, 2756 * 7, 0x01, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto sound = wavetest::rampSound(c.samples);
        const Played played = playThroughAlsa(testsupport::monoWave(c.rate, sound), c.mask, c.channels);
        wavetest::expectSoundInSlot(played.stream, sound, c.channels, slotOf(c.mask));
        EXPECT_EQ(played.doneMessages, 1);
    }
}

// Damaged files that still open: what is there plays, and nothing that is not sound.
TEST(WavePlayerAlsaTest, DamagedButPlayableFilesPlayOnlyTheirSound)
{
    const auto sound = wavetest::rampSound(300);
    struct Case {
        const char* what;
        RiffBuilder file;
        std::size_t samplesPlayed;
    };
    std::vector<Case> cases;
    {
        RiffBuilder b; // the data chunk claims 4 GiB; the sound ends with the file
        b.tag("RIFF")
            .u32(0)
            .tag("WAVE")
            .fmt(1, 8000, 16)
            .tag("data")
            .u32(0xFFFFFFF0u)
            .raw(samplesAsBytes(sound));
        cases.push_back({"data size past the end of the file", b.fixRiffSize(), 300});
    }
    {
        RiffBuilder b; // 7 bytes: three samples and half of one, then a chunk that is not sound
        auto bytes = samplesAsBytes(sound);
        bytes.resize(7);
        b.tag("RIFF")
            .u32(0)
            .tag("WAVE")
            .fmt(1, 8000, 16)
            .chunk("data", bytes)
            .chunk("LIST", std::vector<char>(64, 'x'));
        cases.push_back({"odd data size", b.fixRiffSize(), 3});
    }
    {
        RiffBuilder b; // a 64 KiB format chunk: the first 40 bytes are read, the rest skipped
        b.tag("RIFF").u32(0).tag("WAVE").fmt(1, 8000, 16, 65536 - 18);
        b.chunk("data", samplesAsBytes(sound));
        cases.push_back({"format chunk of 64 KiB", b.fixRiffSize(), 300});
    }
    {
        RiffBuilder b; // a WAVE_FORMAT_EXTENSIBLE source record (40 bytes)
        b.tag("RIFF").u32(0).tag("WAVE").fmt(1, 8000, 16, 22, 0xFFFE).chunk("data", samplesAsBytes(sound));
        cases.push_back({"extensible format chunk", b.fixRiffSize(), 300});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Played played = playThroughAlsa(c.file, 0x01, 6);
        const std::vector<std::int16_t> expected(sound.begin(),
                                                 sound.begin() + std::ptrdiff_t(c.samplesPlayed));
        wavetest::expectSoundInSlot(played.stream, expected, 6, 0);
    }
}

TEST(WavePlayerAlsaTest, AnUnopenableDeviceGivesItsErrorAndPlayCanBeTriedAgain)
{
    AlsaCapture capture; // a configuration that does not define the device asked for
    auto output = platform::makeAlsaWaveOutService("ostrel_no_such_device");
    const auto path = testsupport::sandbox().base / "sound.wav";
    testsupport::monoWave(8000, wavetest::rampSound(100)).write(path);
    DoneCounter done;
    CWavePlayer player(*output);
    ASSERT_TRUE(player.Open(done.target(), path.string()));
    EXPECT_EQ(player.Play(0x01, 6), std::uint32_t(platform::WaveOutError::BadDeviceId));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Play(0x01, 6), std::uint32_t(platform::WaveOutError::BadDeviceId));
    player.Close();
    EXPECT_EQ(done.count(), 0);
}

TEST(WavePlayerAlsaTest, TheInstalledTestSoundPlays)
{
    const std::filesystem::path installed = std::filesystem::path(OSTREL_LIB_DIR) / "zelmora.wav";
    ASSERT_TRUE(std::filesystem::exists(installed));
    AlsaCapture capture;
    auto output = platform::makeAlsaWaveOutService(AlsaCapture::kDevice);
    DoneCounter done;
    CWavePlayer player(*output, {testsupport::sandbox().root, installed.parent_path()});
    ASSERT_TRUE(player.Open(done.target(), "zelmora.wav"));
    EXPECT_EQ(player.OpenedPath(), installed);
    ASSERT_EQ(player.Play(0x01, 6), kWavePlayOk);
    ASSERT_TRUE(done.waitFor(1));
    player.Close();
    // Mono 16-bit: one sample per frame in slot 0, about a second and a half of it.
    const auto stream = capture.played();
    const auto samples = std::filesystem::file_size(installed) - 44;
    EXPECT_EQ(stream.size(), samples / 2 * 6);
    EXPECT_GT(stream.size() / 6, 44100u);
}

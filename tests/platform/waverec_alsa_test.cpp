// The recorder on real ALSA: a test configuration whose capture PCM reads a known raw file and
// whose playback PCM writes what it plays to a file, both over the "null" device, so nothing
// waits for a sound card or for real time.

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "platform/waverec.h"
#include "sandbox.h"
#include "waverec_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::WaveRecError;
using platform::WaveRecFormat;
using platform::WaveRecMode;

std::vector<std::byte> bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> chars{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto* first = reinterpret_cast<const std::byte*>(chars.data());
    return {first, first + chars.size()};
}

// "ostrel_rec" captures the frames of input.raw (then whatever the plugin repeats); "ostrel_play"
// writes every frame played to played.raw.
class AlsaFiles {
public:
    AlsaFiles()
    {
        const fs::path base = testsupport::sandbox().base;
        std::ofstream(config_) << "pcm.ostrel_rec {\n  type file\n  slave.pcm { type null }\n  file \""
                               << (base / "captured.raw").string() << "\"\n  infile \"" << input_.string()
                               << "\"\n  format \"raw\"\n}\n"
                               << "pcm.ostrel_play {\n  type file\n  slave.pcm { type null }\n  file \""
                               << played_.string() << "\"\n  format \"raw\"\n}\n";
        ::setenv("ALSA_CONFIG_PATH", config_.c_str(), 1);
        ::setenv("OSTREL_ALSA_CAPTURE", "ostrel_rec", 1);
        ::setenv("OSTREL_ALSA_DEVICE", "ostrel_play", 1);
    }
    ~AlsaFiles()
    {
        ::unsetenv("ALSA_CONFIG_PATH");
        ::unsetenv("OSTREL_ALSA_CAPTURE");
        ::unsetenv("OSTREL_ALSA_DEVICE");
    }

    // Writes `frames` frames of 16-bit stereo as the capture input; no sample is 0, so silence
    // cannot pass for it.
    std::vector<std::byte> writeInput(std::size_t frames)
    {
        std::vector<std::byte> bytes;
        for (std::size_t i = 0; i < frames * 2; ++i) {
            const auto v = std::uint16_t((i * 37 % 60000) + 1);
            bytes.push_back(std::byte(v & 0xFF));
            bytes.push_back(std::byte(v >> 8));
        }
        std::ofstream(input_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return bytes;
    }

    // Whether this ALSA can open the test PCMs at all (the file and null plugins are built in
    // everywhere the library is, but a stripped-down build may lack them).
    static bool usable(const char* name)
    {
        snd_pcm_t* pcm = nullptr;
        if (snd_pcm_open(&pcm, name, SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
            return false;
        snd_pcm_close(pcm);
        return true;
    }

    fs::path played() const { return played_; }

private:
    fs::path config_ = testsupport::sandbox().base / "alsa.conf";
    fs::path input_ = testsupport::sandbox().base / "input.raw";
    fs::path played_ = testsupport::sandbox().base / "played.raw";
};

} // namespace

TEST(WaveRecorderAlsa, RecordsSavesAndPlaysBackThroughTheConfiguredDevices)
{
    AlsaFiles alsa;
    const std::vector<std::byte> input = alsa.writeInput(4410); // 100 ms
    if (!AlsaFiles::usable("ostrel_rec"))
        GTEST_SKIP() << "this ALSA cannot open a file/null capture PCM from a test configuration";

    auto rec = platform::defaultWaveRecorder();
    ASSERT_EQ(rec->open(), WaveRecError::Ok);
    const WaveRecFormat format = WaveRecFormat::pcm(44100, 16, 2);
    ASSERT_EQ(rec->setFormat(format), WaveRecError::Ok);
    ASSERT_EQ(rec->record(), WaveRecError::Ok);
    ASSERT_TRUE(rec->waitForPositionMs(100, 20s));
    ASSERT_EQ(rec->stop(), WaveRecError::Ok);
    EXPECT_EQ(rec->mode(), WaveRecMode::Stopped);
    const std::uint64_t recorded = rec->recordedBytes();
    ASSERT_GE(recorded, input.size());
    EXPECT_EQ(recorded % format.blockAlign, 0u) << "whole frames only";

    const fs::path file = testsupport::sandbox().base / "take.wav";
    std::error_code why;
    ASSERT_EQ(rec->save(file, why), WaveRecError::Ok) << why.message();
    waverectest::SavedWave saved;
    ASSERT_TRUE(waverectest::readSavedWave(file, saved));
    EXPECT_EQ(saved.format, format);
    ASSERT_EQ(saved.data.size(), recorded);
    EXPECT_TRUE(std::equal(input.begin(), input.end(), saved.data.begin()))
        << "the input comes first, unchanged";

    ASSERT_EQ(rec->seekToStart(), WaveRecError::Ok);
    ASSERT_EQ(rec->play(), WaveRecError::Ok);
    ASSERT_TRUE(rec->waitUntilStopped(20s));
    EXPECT_EQ(rec->positionMs(), rec->lengthMs()) << "playback ends at the end";
    EXPECT_EQ(bytesOf(alsa.played()), saved.data) << "the whole recording was played, in order";
}

TEST(WaveRecorderAlsa, AMissingCaptureDeviceFailsTheOpen)
{
    AlsaFiles alsa;
    auto rec = platform::makeAlsaWaveRecorder("ostrel_no_such_pcm", "ostrel_play");
    EXPECT_EQ(rec->open(), WaveRecError::NoDevice);
    EXPECT_EQ(rec->mode(), WaveRecMode::NotOpen);
    EXPECT_EQ(rec->record(), WaveRecError::NotOpen);
}

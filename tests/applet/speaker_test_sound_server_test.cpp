// The Speaker Test page playing through a real sound server, as on a desktop: ALSA's PulseAudio
// and PipeWire devices in front of a PipeWire server the test starts itself, with a null sink as
// its output. Such a device never drains like a sound card: its stream keeps running once it has
// run dry, and its position may stop short of the end. The test must still end by itself.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <chrono>
#include <filesystem>
#include <string>

#include "scoped_env.h"
#include "sound_server.h"
#include "speaker_test_fixture.h"

using speakertest::enabledButtons;
using zelmora::CSpkTestPage;

namespace {

class SpeakerTestOnSoundServer : public speakertest::SpeakerTestPageTest {};

// How long the installed test sound plays: mono 16-bit after a 44-byte header.
std::chrono::milliseconds soundLength(const std::filesystem::path& file, unsigned rate)
{
    const auto samples = (std::filesystem::file_size(file) - 44) / 2;
    return std::chrono::milliseconds(samples * 1000 / rate);
}

} // namespace

TEST_F(SpeakerTestOnSoundServer, TheTestEndsByItselfAndGivesTheButtonsBack)
{
    if (const auto missing = wavetest::SoundServer::missingPrograms(); !missing.empty())
        GTEST_SKIP() << "no " << missing.front() << " here (scripts/setup installs it)";
    wavetest::SoundServer soundServer;
    ASSERT_TRUE(soundServer.ready()) << soundServer.error();

    installTestSound();
    const auto length = soundLength(testsupport::sandbox().root / "zelmora.wav", 44100);
    ASSERT_TRUE(link.SetSpeakerConfig(0x3F));
    link.SetEaxEnable(1);

    for (const char* device : {"pulse", "pipewire"}) {
        SCOPED_TRACE(device);
        testsupport::ScopedEnv alsaDevice("OSTREL_ALSA_DEVICE", device);
        CSpkTestPage page(context);
        openSheet(page);
        QElapsedTimer playing;
        playing.start();
        click(page, speakertest::kFrontRight);
        ASSERT_TRUE(page.player().IsPlaying()) << "the device did not take the stream";
        EXPECT_EQ(enabledButtons(page), 0x02u);
        EXPECT_EQ(driverEaxSwitch(), 0);

        ASSERT_TRUE(waitForEndOfTest(page)) << "the end of the sound never arrived";
        // The server plays in real time: an end reported sooner means the sound was cut short.
        EXPECT_GE(playing.elapsed(), length.count());
        EXPECT_EQ(enabledButtons(page), 0x3Fu);
        EXPECT_EQ(driverEaxSwitch(), 1) << "the effect switch is restored";
        sheet.reset();
    }
}

// The Speaker Test page heard through the card: with the simulated driver running and the card's
// ALSA device installed, the page plays through "ostrel" by default, and its dry test sound is a
// fact of the sound itself: with the environment switched off for the test, the silence after the
// burst stays silent; once the test has restored it, the same sound rings on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <array>
#include <cmath>
#include <vector>

#include "alsa_card_device.h"
#include "default_machine.h"
#include "drvctl/driver_link.h"
#include "drvctl/driver_mixer.h"
#include "drvctl/equalizer.h"
#include "platform/directx.h"
#include "platform/mixer.h"
#include "riff_builder.h"
#include "scoped_env.h"
#include "sim/driver_server.h"
#include "sim/machine.h"
#include "speaker_test_page.h"
#include "ui/property_sheet.h"
#include "ui/scripted_services.h"

namespace {

constexpr unsigned kRate = 22050, kChannels = 6;
constexpr std::size_t kBurstFrames = kRate / 10, kSilenceFrames = kRate;
constexpr int kConcertHall = 7;
constexpr int kBurstBand = 5; // 1 kHz

// A tenth of a second of 1 kHz, then a second of silence: anything heard in the silence is the
// burst's reverberation.
std::vector<std::int16_t> burstThenSilence()
{
    std::vector<std::int16_t> samples(kBurstFrames + kSilenceFrames, 0);
    const auto burst = cardtest::tone(1000, 0.5f, kRate, 1, kBurstFrames);
    for (std::size_t i = 0; i < kBurstFrames; ++i)
        samples[i] = std::int16_t(std::lrint(burst[i] * 32767));
    return samples;
}

// The level of the front left channel over the burst.
double burstLevelDb(const std::vector<std::int16_t>& recorded)
{
    std::vector<float> front;
    for (std::size_t i = kRate / 50; i < kBurstFrames && i * kChannels < recorded.size(); ++i)
        front.push_back(float(recorded[i * kChannels]) / 32768.0f);
    return front.empty() ? -300 : cardtest::levelDb(front, 1, 0, 0, front.size());
}

std::array<std::uint8_t, 4> word(std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// The level over the silence, from 50 ms after the burst (the fade of the burst itself has long
// ended there), relative to full scale: of every channel together, or of the front pair only.
enum class Heard { EveryChannel, FrontPair };
double silenceLevelDb(const std::vector<std::int16_t>& recorded, Heard where = Heard::EveryChannel)
{
    const std::size_t first = (kBurstFrames + kRate / 20) * kChannels;
    if (recorded.size() <= first)
        return 0;
    std::vector<float> tail;
    for (std::size_t i = first; i < recorded.size(); ++i)
        if (where == Heard::EveryChannel || i % kChannels < 2)
            tail.push_back(float(recorded[i]) / 32768.0f);
    return cardtest::levelDb(tail, 1, 0, 0, tail.size());
}

using testsupport::defaultMachine;

TEST(SpeakerTestThroughTheCard, NoReverbTailWhileTheTestPlaysReverbAgainAfterwards)
{
    const auto& sandbox = testsupport::sandbox();
    sim::DriverServer server(defaultMachine(), sandbox.runtime);
    ASSERT_TRUE(server.start()) << server.error();
    auto devices = platform::makeRuntimeDirDevices(sandbox.runtime);
    drvctl::DriverLink link(*devices);
    ASSERT_TRUE(link.InitAudioDevice());
    auto mixers = platform::makeRuntimeDirMixers(sandbox.runtime);
    drvctl::DriverMixer mixer(*mixers);
    platform::directx::ConfiguredDirectXPresence directx(platform::directx::DirectXComponents{});
    ui::ScriptedServices scripted;
    zelmora::AppletContext context{link, mixer, directx, scripted.services()};

    ASSERT_TRUE(link.SetSpeakerConfig(0x3F));
    link.SetEnvironment(kConcertHall);
    link.SetEaxEnable(1);
    // Only the environment is switched off for a test: the burst's band cut shows the sound went
    // through the card.
    ASSERT_TRUE(link.SetEqualizer(drvctl::kEqualizerEnableId, word(drvctl::kEqualizerAllBandsOn)));
    ASSERT_TRUE(link.SetEqualizer(drvctl::equalizerGainId(kBurstBand), word(-1200)));
    const auto sound = burstThenSilence();
    testsupport::monoWave(kRate, sound).write(sandbox.root / "zelmora.wav");

    cardtest::CardDevice card;
    testsupport::ScopedEnv noNamedDevice("OSTREL_ALSA_DEVICE", nullptr);
    {
        zelmora::CSpkTestPage page(context);
        ui::PropertySheet sheet("Ostrel AC97 Audio Configuration");
        sheet.addPage(page, "Speaker Test");
        sheet.create();
        QTest::mouseClick(page.control<QPushButton>(1031), Qt::LeftButton);
        for (int round = 0; round < 100000 && page.player().IsPlaying(); ++round)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        ASSERT_FALSE(page.player().IsPlaying());
    }
    ASSERT_EQ(link.GetEaxEnable(), 1) << "the test restored the environment";
    const auto duringTheTest = card.recorded<std::int16_t>();
    ASSERT_EQ(duringTheTest.size(), sound.size() * kChannels);
    const double burstDb = 20 * std::log10(0.5 / std::sqrt(2.0));
    EXPECT_NEAR(burstLevelDb(duringTheTest), burstDb - 12, 1.5)
        << "the page played through the card's device";
    EXPECT_LT(silenceLevelDb(duringTheTest), -90.0) << "a dry test sound leaves the silence silent";

    // The same sound in the same speaker after the test: the hall rings on, around the speaker that
    // plays it (a source of many channels keeps each on its own speaker pair).
    std::vector<std::int16_t> frames(sound.size() * kChannels, 0);
    for (std::size_t i = 0; i < sound.size(); ++i)
        frames[i * kChannels] = sound[i];
    {
        cardtest::Writer writer("ostrel", SND_PCM_FORMAT_S16_LE, kChannels, kRate);
        ASSERT_EQ(writer.error(), 0) << snd_strerror(writer.error());
        ASSERT_TRUE(writer.write(frames));
    }
    EXPECT_GT(silenceLevelDb(card.recorded<std::int16_t>(), Heard::FrontPair), -60.0)
        << "with the environment on, the burst rings";
}

} // namespace

// `aplay -D ostrel` as a user would run it, on a wave file: the sound reaches the slave unchanged
// without a driver and through the equalizer ostrelctl set with one; and the device made the
// default as the configuration snippet describes plays the same way without -D.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "alsa_card_device.h"
#include "child_process.h"
#include "ostrelctl_run.h"
#include "riff_builder.h"
#include "sim/driver_server.h"
#include "sim/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kRate = 48000;
constexpr const char* kAplay = "/usr/bin/aplay";

// One second of 1 kHz at a quarter of full scale, mono 16-bit.
std::vector<std::int16_t> toneSamples()
{
    std::vector<std::int16_t> samples;
    for (const float v : cardtest::tone(1000, 0.25f, kRate, 1, kRate))
        samples.push_back(std::int16_t(std::lrint(v * 32767)));
    return samples;
}

// The level of the second half: the effects have long settled there.
double levelDb(const std::vector<std::int16_t>& samples)
{
    std::vector<float> floats(samples.begin() + std::ptrdiff_t(samples.size() / 2), samples.end());
    for (float& f : floats)
        f /= 32768.0f;
    return cardtest::levelDb(floats, 1, 0, 0, floats.size());
}

// Plays `wave` with aplay, `args` before it.
void aplay(std::vector<std::string> args, const fs::path& wave)
{
    args.insert(args.begin(), "-q");
    args.push_back(wave.string());
    auto child = testsupport::spawnProgram(kAplay, std::move(args));
    const std::string errors = testsupport::ChildProcess::readAll(child.err);
    EXPECT_EQ(child.wait(), 0) << errors;
}

int ostrelctl(std::vector<std::string> args)
{
    return testsupport::runOstrelctl(std::move(args)).status;
}

class Aplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(kAplay))
            GTEST_SKIP() << "aplay is not installed (package alsa-utils)";
        testsupport::monoWave(kRate, sound).write(wave);
    }

    const std::vector<std::int16_t> sound = toneSamples();
    const fs::path wave = testsupport::sandbox().base / "tone.wav";
};

TEST_F(Aplay, WithoutADriverTheFileReachesTheSlaveUnchanged)
{
    cardtest::CardDevice card;
    aplay({"-D", "ostrel"}, wave);
    EXPECT_EQ(card.recorded<std::int16_t>(), sound);
}

TEST_F(Aplay, WithTheDriverTheFileSoundsThroughTheEqualizer)
{
    sim::LoadError error;
    auto machine = sim::loadMachine(fs::path(OSTREL_SOURCE_DIR) / "sim/machines/default.json", error);
    ASSERT_TRUE(machine) << error.message();
    sim::DriverServer server(*machine, testsupport::sandbox().runtime);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_EQ(ostrelctl({"eq", "on"}), 0);
    ASSERT_EQ(ostrelctl({"eq", "5", "-12"}), 0);

    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string config;
    };
    const fs::path recording = testsupport::sandbox().base / "as-default.raw";
    const Case cases[] = {
        {"aplay -D ostrel", {"-D", "ostrel"}, ""},
        {"ostrel made the default",
         {},
         "pcm.as_default {\n  type file\n  slave.pcm { type null }\n  file \"" + recording.string() +
             "\"\n  format \"raw\"\n}\n"
             "pcm.!default {\n  type nubrex\n  slave.pcm \"as_default\"\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cardtest::CardDevice card(c.config);
        aplay(c.options, wave);
        const auto played = c.config.empty() ? card.recorded<std::int16_t>() : [&] {
            std::ifstream in(recording, std::ios::binary);
            std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            std::vector<std::int16_t> samples(bytes.size() / 2);
            std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
            return samples;
        }();
        ASSERT_EQ(played.size(), sound.size());
        EXPECT_NEAR(levelDb(played) - levelDb(sound), -12, 0.5);
    }
}

} // namespace

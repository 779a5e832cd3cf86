// The plugin as ALSA loads it: the device "ostrel" of the installed configuration snippet, played
// into a recording "default". Without a driver the sound passes through unchanged; with the
// simulated driver, a change made with ostrelctl while the sound plays is heard within 50 ms of
// sound written after it; definitions and formats it cannot serve are refused at open.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "alsa_card_device.h"
#include "child_process.h"
#include "default_machine.h"
#include "ostrelctl_run.h"
#include "sim/driver_server.h"
#include "sim/machine.h"

namespace {

using cardtest::CardDevice;
using cardtest::Writer;

using testsupport::defaultMachine;

// Runs ostrelctl with `args` against the sandbox's driver; its exit status.
int ostrelctl(std::vector<std::string> args)
{
    const auto run = testsupport::runOstrelctl(std::move(args));
    EXPECT_EQ(run.status, 0) << run.errors;
    return run.status;
}

template <typename Sample> std::vector<Sample> noise(std::size_t count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-0.9, 0.9);
    std::vector<Sample> out(count);
    for (Sample& s : out) {
        const double v = unit(random);
        if constexpr (std::is_floating_point_v<Sample>)
            s = Sample(v);
        else
            s = Sample(v * double(std::numeric_limits<Sample>::max()));
    }
    return out;
}

template <typename Sample>
void expectPassedThrough(snd_pcm_format_t format, unsigned channels, long tolerance)
{
    SCOPED_TRACE(std::string(snd_pcm_format_name(format)) + " x " + std::to_string(channels));
    CardDevice card;
    const auto sound = noise<Sample>(4800 * channels);
    {
        Writer writer("ostrel", format, channels, 48000);
        ASSERT_EQ(writer.error(), 0) << snd_strerror(writer.error());
        ASSERT_TRUE(writer.write(sound));
    }
    const auto recorded = card.recorded<Sample>();
    ASSERT_EQ(recorded.size(), sound.size());
    long worst = 0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const double difference = std::abs(double(recorded[i]) - double(sound[i]));
        worst = std::max(worst, long(std::is_floating_point_v<Sample> ? difference * 1e9 : difference));
    }
    EXPECT_LE(worst, tolerance);
}

TEST(NubrexPlugin, WithoutADriverTheSoundPassesThroughUnchanged)
{
    for (unsigned channels : {1u, 2u, 6u}) {
        expectPassedThrough<std::int16_t>(SND_PCM_FORMAT_S16_LE, channels, 0);
        expectPassedThrough<float>(SND_PCM_FORMAT_FLOAT_LE, channels, 0);
        // Through the engine's float: 24 significant bits of the 32.
        expectPassedThrough<std::int32_t>(SND_PCM_FORMAT_S32_LE, channels, 256);
    }
}

TEST(NubrexPlugin, AnEqualizerChangeIsHeardWithin50msOfSoundAfterTheWrite)
{
    sim::DriverServer server(defaultMachine(), testsupport::sandbox().runtime);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_EQ(ostrelctl({"eq", "on"}), 0);
    CardDevice card;

    // 1 kHz is the centre of band 5. Blocks of 5 ms: a whole number of the tone's periods.
    constexpr unsigned kRate = 48000, kChannels = 2, kBlock = 240, kBlocksBefore = 200, kBlocksAfter = 100;
    constexpr std::size_t kWriteFrame = std::size_t(kBlocksBefore) * kBlock;
    {
        Writer writer("ostrel", SND_PCM_FORMAT_FLOAT_LE, kChannels, kRate);
        ASSERT_EQ(writer.error(), 0) << snd_strerror(writer.error());
        std::size_t frame = 0;
        for (unsigned b = 0; b < kBlocksBefore + kBlocksAfter; ++b, frame += kBlock) {
            if (b == kBlocksBefore) {
                ASSERT_EQ(ostrelctl({"eq", "5", "-12"}), 0);
            }
            ASSERT_TRUE(writer.write(cardtest::tone(1000, 0.25f, kRate, kChannels, kBlock, frame)));
        }
    }
    const auto out = card.recorded<float>();
    ASSERT_EQ(out.size(), std::size_t(kBlocksBefore + kBlocksAfter) * kBlock * kChannels);

    const double input = 20 * std::log10(0.25 / std::sqrt(2.0));
    for (unsigned b = 10; b < kBlocksBefore; ++b) { // the engine's start has settled by then
        ASSERT_NEAR(cardtest::levelDb(out, kChannels, 0, std::size_t(b) * kBlock, kBlock), input, 0.2)
            << "block " << b << ": nothing changes before the write";
    }
    const double final = cardtest::levelDb(out, kChannels, 0, out.size() / kChannels - 4800, 4800);
    EXPECT_NEAR(final, input - 12, 0.5);

    // The first block after the write from which on the level stays within 1 dB of its end.
    std::size_t settled = out.size() / kChannels;
    for (std::size_t b = kBlocksBefore + kBlocksAfter; b-- > kBlocksBefore;) {
        if (std::abs(cardtest::levelDb(out, kChannels, 0, b * kBlock, kBlock) - final) > 1.0)
            break;
        settled = b * kBlock;
    }
    EXPECT_LE(settled + kBlock - kWriteFrame, kRate * 50 / 1000)
        << "the new gain is reached " << (settled + kBlock - kWriteFrame) << " frames after the write";
}

TEST(NubrexPlugin, WhatItCannotServeIsRefusedAtOpen)
{
    CardDevice card("pcm.no_slave {\n  type nubrex\n}\n"
                    "pcm.unknown_field {\n  type nubrex\n  slave.pcm \"default\"\n  colour \"blue\"\n}\n");
    struct Case {
        const char* device;
        snd_pcm_stream_t stream;
        snd_pcm_format_t format;
        unsigned channels;
        unsigned rate;
    };
    const Case cases[] = {
        {"no_slave", SND_PCM_STREAM_PLAYBACK, SND_PCM_FORMAT_S16_LE, 2, 48000},
        {"unknown_field", SND_PCM_STREAM_PLAYBACK, SND_PCM_FORMAT_S16_LE, 2, 48000},
        {"ostrel", SND_PCM_STREAM_CAPTURE, SND_PCM_FORMAT_S16_LE, 2, 48000},
        {"ostrel", SND_PCM_STREAM_PLAYBACK, SND_PCM_FORMAT_U8, 2, 48000},
        {"ostrel", SND_PCM_STREAM_PLAYBACK, SND_PCM_FORMAT_S16_LE, 9, 48000},
        {"ostrel", SND_PCM_STREAM_PLAYBACK, SND_PCM_FORMAT_S16_LE, 2, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + snd_pcm_format_name(c.format) + " x " +
                     std::to_string(c.channels) + " at " + std::to_string(c.rate));
        snd_pcm_t* pcm = nullptr;
        int error = snd_pcm_open(&pcm, c.device, c.stream, 0);
        if (error == 0) {
            error = snd_pcm_set_params(pcm, c.format, SND_PCM_ACCESS_RW_INTERLEAVED, c.channels, c.rate, 0,
                                       100000);
            snd_pcm_close(pcm);
        }
        EXPECT_LT(error, 0);
    }
}

} // namespace

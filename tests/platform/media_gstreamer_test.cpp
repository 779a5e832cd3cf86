// The GStreamer player end to end: real files (made here with GStreamer's own encoders), real
// decoding, output to a fakesink that keeps to the clock. Waits are on the event descriptor with
// generous timeouts; the files are a fraction of a second long.

#include <gtest/gtest.h>

#include <gst/gst.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "gst_encode.h"
#include "media_events.h"
#include "platform/media.h"
#include "riff_builder.h"
#include "sandbox.h"
#include "scoped_env.h"

using namespace std::chrono_literals;
using platform::MediaPlayer;
using platform::MediaRole;
using testsupport::dispatchUntil;
using testsupport::MediaRecorder;
namespace ps = platform::play_state;

namespace {

constexpr const char* kClockedSink = "fakesink sync=true";

std::string sandboxFile(const std::string& name)
{
    return (testsupport::sandbox().base / name).string();
}

// A mono 16-bit sine wave of `seconds` at 8 kHz.
std::string writeSineWave(const std::string& name, double seconds)
{
    std::vector<std::int16_t> samples(std::size_t(8000 * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(6000 * std::sin(2 * M_PI * 440 * double(i) / 8000));
    const std::string path = sandboxFile(name);
    testsupport::monoWave(8000, samples).write(path);
    return path;
}

std::string encode(const std::string& name, const std::string& pipelineHead)
{
    return testsupport::gstEncode(sandboxFile(name), pipelineHead);
}

// Half a second of tone: 5 buffers of 0.1 s.
constexpr const char* kHalfSecondTone =
    "audiotestsrc num-buffers=5 samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=1 ! audioconvert";

std::unique_ptr<MediaPlayer> makePlayer()
{
    return platform::createGstreamerMediaPlayer(MediaRole::Player, kClockedSink);
}

std::unique_ptr<MediaPlayer> makeProbe()
{
    auto probe = platform::createGstreamerMediaPlayer(MediaRole::Probe, "");
    probe->setAutoStart(false);
    return probe;
}

TEST(GstMediaTest, WavePlaysToItsEndOnce)
{
    const std::string wave = writeSineWave("tone.wav", 0.3);
    auto player = makePlayer();
    MediaRecorder seen(*player);
    EXPECT_EQ(player->currentPosition(), -1);

    player->setFileName(wave);
    EXPECT_EQ(player->playState(), ps::kPlaying);
    EXPECT_EQ(player->fileName(), wave);
    EXPECT_NEAR(player->duration(), 0.3, 0.01);
    EXPECT_EQ(player->imageSourceWidth(), 0);

    double furthest = 0;
    ASSERT_TRUE(dispatchUntil(
        *player, [&] { return !seen.ends.empty(); }, 20s,
        [&] { furthest = std::max(furthest, player->currentPosition()); }));
    EXPECT_GT(furthest, 0.0) << "the position moves while playing";
    EXPECT_EQ(seen.ends, std::vector<std::int32_t>{0});
    EXPECT_EQ(player->playState(), ps::kStopped);
    EXPECT_NEAR(player->currentPosition(), 0, 0.01) << "the end rewinds";

    player->dispatchEvents();
    EXPECT_EQ(seen.ends.size(), 1u);

    // Play after the end starts again from the top and ends again.
    player->play();
    ASSERT_TRUE(dispatchUntil(*player, [&] { return seen.ends.size() == 2; }));
}

TEST(GstMediaTest, PauseSeekAndResume)
{
    const std::string wave = writeSineWave("second.wav", 1.0);
    auto player = makePlayer();
    MediaRecorder seen(*player);
    player->setAutoStart(false);
    player->setFileName(wave);
    EXPECT_EQ(player->playState(), ps::kStopped);
    EXPECT_EQ(player->currentPosition(), 0);

    player->setCurrentPosition(0.75);
    EXPECT_NEAR(player->currentPosition(), 0.75, 0.01);
    player->setCurrentPosition(7);
    EXPECT_NEAR(player->currentPosition(), 1.0, 0.01) << "a seek past the end stops at the end";
    player->setCurrentPosition(0.75);
    player->play();
    EXPECT_EQ(player->playState(), ps::kPlaying);
    player->pause();
    EXPECT_EQ(player->playState(), ps::kPaused);
    const double heldAt = player->currentPosition();
    EXPECT_GE(heldAt, 0.74);
    player->dispatchEvents();
    EXPECT_TRUE(seen.ends.empty());

    player->play();
    ASSERT_TRUE(dispatchUntil(*player, [&] { return !seen.ends.empty(); }));
}

// The probe reads a wave file's length from its header; it must agree with what the decoder
// finds, also for the files whose header is easy to misread.
TEST(GstMediaTest, ProbedWaveLengthsMatchTheDecoders)
{
    struct Case {
        std::string file;
        double seconds;
    } cases[] = {
        {writeSineWave("probe.wav", 0.3), 0.3},
        {testsupport::fixture("platform/media/tone-0.25s.wav").string(), 0.25},
        {testsupport::fixture("platform/media/cut-short.wav").string(), 0.25},
        // The decoder finds no sound in it: no length, rather than the data chunk's.
        {testsupport::fixture("platform/media/data-before-fmt.wav").string(), 0},
    };
    auto probe = makeProbe();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        probe->setFileName(c.file);
        auto player = makePlayer(); // auto-start on: the length comes from the opened stream
        player->setFileName(c.file);
        EXPECT_EQ(probe->playState(), ps::kStopped);
        EXPECT_NEAR(probe->duration(), c.seconds, 1e-6);
        EXPECT_NEAR(player->duration(), c.seconds, 0.005);
        EXPECT_EQ(probe->currentPosition(), 0) << "opening never plays";
    }
}

// Every compressed format the rack is expected to play: opened by the probe, with its length,
// then played to the end.
TEST(GstMediaTest, CompressedFormatsOpenAndPlay)
{
    struct Case {
        const char* name;
        std::string encoder;
    } cases[] = {
        {"tone.ogg", std::string(kHalfSecondTone) + " ! vorbisenc ! oggmux"},
        {"tone.opus", std::string(kHalfSecondTone) + " ! audioresample ! opusenc ! oggmux"},
        {"tone.flac", std::string(kHalfSecondTone) + " ! flacenc"},
        {"tone.mp3", std::string(kHalfSecondTone) + " ! lamemp3enc ! id3v2mux"},
    };
    int played = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = encode(c.name, c.encoder);
        if (file.empty())
            continue; // the encoder is not installed here
        auto probe = makeProbe();
        probe->setFileName(file);
        EXPECT_EQ(probe->playState(), ps::kStopped);
        EXPECT_NEAR(probe->duration(), 0.5, 0.08);

        auto player = makePlayer();
        MediaRecorder seen(*player);
        player->setFileName(file);
        EXPECT_EQ(player->playState(), ps::kPlaying);
        EXPECT_TRUE(dispatchUntil(*player, [&] { return !seen.ends.empty(); }));
        ++played;
    }
    if (played == 0)
        GTEST_SKIP() << "no audio encoders installed to make the files";
}

TEST(GstMediaTest, VideoReportsItsWidthAndDeliversPictures)
{
    const std::string clip =
        encode("clip.ogv",
               "videotestsrc pattern=blue num-buffers=10 ! video/x-raw,width=64,height=48,framerate=20/1 ! "
               "theoraenc ! oggmux");
    if (clip.empty())
        GTEST_SKIP() << "theoraenc or oggmux not installed";

    auto probe = makeProbe();
    probe->setFileName(clip);
    EXPECT_EQ(probe->imageSourceWidth(), 64);
    EXPECT_NEAR(probe->duration(), 0.5, 0.06);

    auto player = makePlayer();
    MediaRecorder seen(*player);
    player->setFileName(clip);
    EXPECT_EQ(player->imageSourceWidth(), 64);
    ASSERT_TRUE(dispatchUntil(*player, [&] { return seen.frames > 0; }));
    EXPECT_EQ(seen.lastFrame.width, 64);
    EXPECT_EQ(seen.lastFrame.height, 48);
    EXPECT_TRUE(seen.framePixelsCoverPicture);
    // A blue picture comes out blue: the pixels are 0xAARRGGBB words, not bytes in another order.
    const auto channel = [&](int shift) { return (seen.centrePixel >> shift) & 0xFF; };
    EXPECT_EQ(channel(24), 0xFFu);
    EXPECT_LT(channel(16), 0x40u);
    EXPECT_LT(channel(8), 0x40u);
    EXPECT_GT(channel(0), 0xC0u);
    ASSERT_TRUE(dispatchUntil(*player, [&] { return !seen.ends.empty(); }));
}

TEST(GstMediaTest, VolumeAndMuteRoundTrip)
{
    auto player = makePlayer();
    struct Case {
        int asked, kept;
    } cases[] = {{-1234, -1234}, {-3000, -3000}, {-4000, -3000}, {0, 0}, {25, 0}};
    for (const Case& c : cases) {
        player->setVolume(c.asked);
        EXPECT_EQ(player->volume(), c.kept) << "asked " << c.asked;
    }
    player->setVolume(-600);
    player->setMute(true);
    player->setFileName(writeSineWave("muted.wav", 0.1));
    EXPECT_TRUE(player->mute());
    EXPECT_EQ(player->volume(), -600) << "loading a file keeps the volume";
    player->setMute(false);
    EXPECT_FALSE(player->mute());
}

// Files that cannot be played leave the player with no file, and the player still plays the next
// good one.
TEST(GstMediaTest, BadFilesLeaveNoFile)
{
    const std::string garbage = sandboxFile("noise.mp3");
    std::ofstream(garbage, std::ios::binary) << std::string(4096, '\x5a');
    const std::string empty = sandboxFile("empty.ogg");
    std::ofstream{empty};
    testsupport::RiffBuilder broken;
    broken.tag("RIFF").u32(0).tag("WAVE").chunk("data", std::vector<char>(64, 1)).fixRiffSize();
    const std::string noFormat = sandboxFile("no-format.wav");
    broken.write(noFormat);
    const std::string good = writeSineWave("good.wav", 0.1);
    const std::string files[] = {
        sandboxFile("missing.wav"),     testsupport::sandbox().base.string(), garbage, empty, noFormat,
        good + std::string("\0.txt", 5)};

    for (bool autoStart : {true, false}) {
        auto player = makePlayer();
        MediaRecorder seen(*player);
        player->setAutoStart(autoStart);
        for (const std::string& file : files) {
            SCOPED_TRACE(file + (autoStart ? " (auto-start)" : " (opened only)"));
            player->setFileName(good);
            player->setFileName(file);
            player->dispatchEvents();
            EXPECT_EQ(player->playState(), ps::kNoFile);
            EXPECT_EQ(player->fileName(), "");
            EXPECT_EQ(player->duration(), 0);
            EXPECT_EQ(player->currentPosition(), -1);
            player->play();
            EXPECT_EQ(player->playState(), ps::kNoFile);
        }
        player->setFileName(good);
        player->play();
        EXPECT_EQ(player->playState(), ps::kPlaying);
        EXPECT_TRUE(dispatchUntil(*player, [&] { return !seen.ends.empty(); }));
    }
}

TEST(GstMediaTest, EmptyNameClosesTheFile)
{
    auto player = makePlayer();
    MediaRecorder seen(*player);
    player->setFileName(writeSineWave("long.wav", 2.0));
    player->setFileName("");
    player->dispatchEvents();
    EXPECT_EQ(player->playState(), ps::kNoFile);
    EXPECT_EQ(player->currentPosition(), -1);
    EXPECT_EQ(seen.states.size(), 0u) << "playing and closed again before anyone looked is no change";
    EXPECT_TRUE(seen.ends.empty());
}

// The configuration picks the backend: only the simulated one opens a simulated-media
// description. Run by hand, the simulated player keeps to real time: a quarter-second wave file
// ends (its descriptor wakes on its own while it plays).
TEST(MediaBackendChoiceTest, SimulatedOnlyWhenAsked)
{
    struct Case {
        const char* setting;
        bool simulated;
    } cases[] = {{nullptr, false}, {"gstreamer", false}, {"sim", true}, {"bogus", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        testsupport::ScopedEnv backend("OSTREL_MEDIA", c.setting);
        testsupport::ScopedEnv sink("OSTREL_AUDIO_SINK", "fakesink sync=true");
        auto player = platform::createMediaPlayer(platform::MediaRole::Player);
        player->setAutoStart(false);
        player->setFileName(testsupport::fixture("platform/media/video-200s.simmedia").string());
        EXPECT_EQ(player->playState() == ps::kStopped, c.simulated);
        if (!c.simulated)
            continue;
        MediaRecorder seen(*player);
        player->setAutoStart(true);
        player->setFileName(testsupport::fixture("platform/media/tone-0.25s.wav").string());
        EXPECT_TRUE(testsupport::dispatchUntil(*player, [&] { return !seen.ends.empty(); }));
        EXPECT_EQ(player->playState(), ps::kStopped);
    }
}

} // namespace

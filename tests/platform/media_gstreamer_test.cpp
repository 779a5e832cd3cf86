// The GStreamer player end to end: real files (made here with GStreamer's own encoders), real
// decoding, output to a fakesink that keeps to the clock. Waits are on the event descriptor with
// generous timeouts; the files are a fraction of a second long.

#include <gtest/gtest.h>

#include <gst/gst.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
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
using platform::MediaTags;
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

// The pipeline is built on a thread of its own while the owner goes on: the audio output is asked
// for there, and only by the audible role. What the owner set before the build still holds after
// it, and a player dropped before its first file ends its build first.
TEST(GstMediaTest, ThePipelineIsBuiltBesideItsOwner)
{
    const std::string wave = writeSineWave("built-beside.wav", 0.2);
    for (const MediaRole role : {MediaRole::Player, MediaRole::Probe}) {
        SCOPED_TRACE(role == MediaRole::Player ? "player" : "probe");
        int asked = 0; // read once the build has been waited for, which orders the write before
        std::thread::id askedOn;
        auto player = platform::createGstreamerMediaPlayer(role, std::function<std::string()>([&] {
                                                               ++asked;
                                                               askedOn = std::this_thread::get_id();
                                                               return std::string(kClockedSink);
                                                           }));
        player->setVolume(-1500);
        player->setMute(true);
        player->setAutoStart(false);
        player->setFileName(wave);
        EXPECT_EQ(player->playState(), ps::kStopped);
        EXPECT_NEAR(player->duration(), 0.2, 0.01);
        EXPECT_EQ(player->volume(), -1500);
        EXPECT_TRUE(player->mute());
        EXPECT_EQ(asked, role == MediaRole::Player ? 1 : 0);
        if (asked) {
            EXPECT_NE(askedOn, std::this_thread::get_id());
        }
    }
    for (int i = 0; i < 8; ++i) {
        auto player = makePlayer();
        auto probe = makeProbe();
    }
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

// An MP3 whose length is in no header (a constant-bitrate file without a Xing or VBRI frame, as
// most encoders write them) has the length its parser estimates: it is listed with it and plays.
TEST(GstMediaTest, Mp3WithoutALengthHeaderIsListedWithItsLengthAndPlays)
{
    const std::string file = testsupport::gstConstantBitrateMp3(sandboxFile("plain.mp3"), 2);
    if (file.empty())
        GTEST_SKIP() << "lamemp3enc not installed";
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    for (const char* header : {"Xing", "Info", "VBRI"})
        ASSERT_EQ(bytes.find(header), std::string::npos) << "the file was meant to have no " << header;

    auto probe = makeProbe();
    probe->setFileName(file);
    EXPECT_EQ(probe->playState(), ps::kStopped);
    EXPECT_NEAR(probe->duration(), 2.0, 0.1);
    EXPECT_EQ(probe->currentPosition(), 0) << "learning the length plays nothing";

    auto player = platform::createGstreamerMediaPlayer(MediaRole::Player, "fakesink sync=false");
    MediaRecorder seen(*player);
    player->setFileName(file);
    EXPECT_EQ(player->playState(), ps::kPlaying);
    ASSERT_TRUE(dispatchUntil(*player, [&] { return !seen.ends.empty(); }));
    EXPECT_EQ(seen.ends, std::vector<std::int32_t>{0});
    EXPECT_NEAR(player->duration(), 2.0, 0.1);
}

// MPEG audio frames: the header of a mono frame at the first sample rate of its version and
// bitrate index 9, then junk up to the length the header gives.
struct MpegFrames {
    const char* name;
    int version; // 1, 2 or 25 (MPEG-2.5)
    int layer;
    bool crc;
    enum { Noise, Ones, Zeros } junk;
    int frames;
    std::size_t noiseAfter; // bytes of noise after the last frame
};

std::size_t mpegFrameBytes(const MpegFrames& m)
{
    // kbit/s at bitrate index 9: [MPEG-1, MPEG-2 and 2.5][layer - 1].
    constexpr int kKbps[2][3] = {{288, 160, 128}, {144, 80, 80}};
    const int bitrate = kKbps[m.version == 1 ? 0 : 1][m.layer - 1] * 1000;
    const int sampleRate = m.version == 1 ? 44100 : m.version == 2 ? 22050 : 11025;
    if (m.layer == 1)
        return std::size_t(12 * bitrate / sampleRate * 4);
    const int factor = m.layer == 3 && m.version != 1 ? 72 : 144;
    return std::size_t(factor * bitrate / sampleRate);
}

std::string writeMpegFrames(const MpegFrames& m, std::mt19937& random)
{
    const int versionBits = m.version == 1 ? 3 : m.version == 2 ? 2 : 0;
    const char header[4] = {'\xff', char(0xE0 | versionBits << 3 | (4 - m.layer) << 1 | (m.crc ? 0 : 1)),
                            char(9 << 4), char(0xC0)};
    std::uniform_int_distribution<int> byte(0, 255);
    const auto junk = [&] {
        switch (m.junk) {
        case MpegFrames::Noise:
            return char(byte(random));
        case MpegFrames::Ones:
            return '\xff';
        case MpegFrames::Zeros:
            break;
        }
        return '\0';
    };
    std::string bytes;
    for (int f = 0; f < m.frames; ++f) {
        bytes.append(header, 4);
        for (std::size_t i = 4; i < mpegFrameBytes(m); ++i)
            bytes += junk();
    }
    for (std::size_t i = 0; i < m.noiseAfter; ++i)
        bytes += char(byte(random));
    const std::string path = sandboxFile(std::string(m.name) + ".mp3");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Damaged MP3s (valid frame headers followed by junk) are answered at once: refused, or, when the
// decoder makes something of the junk, opened with a length. None is left open without a length,
// which the list takes for "cannot be played" only after waiting for a length that never comes.
TEST(GstMediaTest, DamagedMp3sAreAnsweredAtOnce)
{
    const MpegFrames cases[] = {
        {"layer3-noise", 1, 3, false, MpegFrames::Noise, 60, 0},
        {"layer3-ones", 1, 3, false, MpegFrames::Ones, 60, 0},
        {"layer3-zeros", 1, 3, false, MpegFrames::Zeros, 60, 0},
        {"layer3-crc-noise", 1, 3, true, MpegFrames::Noise, 60, 0},
        {"layer2-noise", 1, 2, false, MpegFrames::Noise, 60, 0},
        {"layer1-noise", 1, 1, false, MpegFrames::Noise, 60, 0},
        {"mpeg2-layer3-noise", 2, 3, false, MpegFrames::Noise, 60, 0},
        {"mpeg25-layer3-noise", 25, 3, false, MpegFrames::Noise, 60, 0},
        {"few-frames-then-noise", 1, 3, false, MpegFrames::Noise, 6, 20000},
        {"one-frame-then-noise", 1, 3, false, MpegFrames::Noise, 1, 20000},
    };
    std::mt19937 random(20);
    std::vector<std::string> files;
    for (const MpegFrames& c : cases)
        files.push_back(writeMpegFrames(c, random));

    auto probe = makeProbe();
    const auto started = std::chrono::steady_clock::now();
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        probe->setFileName(file);
        EXPECT_TRUE(probe->playState() == ps::kNoFile || probe->duration() > 0)
            << "opened without a length (state " << probe->playState() << ")";
    }
    // A bound for a hang, far above the few milliseconds each takes: before, each waited a second.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// Resident memory of this process in KiB.
long residentKib()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Changing tracks over and over keeps memory bounded: whatever the player takes from GStreamer
// (bus messages, pads, caps, pictures) goes back.
TEST(GstMediaTest, TrackChangesKeepMemoryBounded)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed blocks in quarantine: resident memory tells nothing";
#endif
    std::vector<std::string> tracks = {writeSineWave("track-a.wav", 0.05),
                                       writeSineWave("track-b.wav", 0.05)};
    const std::string clip =
        encode("track-c.ogv", "videotestsrc num-buffers=2 ! video/x-raw,width=32,height=24,framerate=20/1 ! "
                              "theoraenc ! oggmux");
    if (!clip.empty())
        tracks.push_back(clip);
    auto player = platform::createGstreamerMediaPlayer(MediaRole::Player, "fakesink sync=false");
    MediaRecorder seen(*player);
    std::size_t changes = 0;
    const auto changeTracks = [&](int count) {
        for (int i = 0; i < count; ++i) {
            player->setFileName(tracks[changes++ % tracks.size()]);
            player->imageSourceWidth();
            player->dispatchEvents();
        }
    };
    changeTracks(100); // plugins, buffer pools and caches settle
    const long before = residentKib();
    changeTracks(1000);
    const long grownKib = residentKib() - before;
    EXPECT_LT(grownKib, 8 * 1024) << "grew by " << grownKib << " KiB over 1,000 track changes";
    EXPECT_EQ(player->fileName(), tracks[(changes - 1) % tracks.size()])
        << "the last change still opened its file";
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

namespace {

// The smallest PNG there is (one transparent pixel): a cover picture GStreamer recognises.
const std::vector<unsigned char> kPixelPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
    0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01,
    0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Tags the Vorbis encoder writes into the file: a title, two artists, an album, a track number
// and the cover picture.
void tagVorbis(GstElement* pipeline)
{
    GstElement* encoder = gst_bin_get_by_name(GST_BIN(pipeline), "tagger");
    ASSERT_TRUE(encoder && GST_IS_TAG_SETTER(encoder));
    GstBuffer* bytes = gst_buffer_new_memdup(kPixelPng.data(), kPixelPng.size());
    GstCaps* caps = gst_caps_new_empty_simple("image/png");
    GstSample* picture = gst_sample_new(bytes, caps, nullptr, nullptr);
    gst_tag_setter_add_tags(GST_TAG_SETTER(encoder), GST_TAG_MERGE_APPEND, GST_TAG_TITLE, "Night Drive",
                            GST_TAG_ARTIST, "Ana", GST_TAG_ARTIST, "Bo", GST_TAG_ALBUM, "Roads",
                            GST_TAG_TRACK_NUMBER, 3u, GST_TAG_IMAGE, picture, nullptr);
    gst_sample_unref(picture);
    gst_caps_unref(caps);
    gst_buffer_unref(bytes);
    gst_object_unref(encoder);
}

} // namespace

TEST(GstMediaTest, TheProbeReadsTheTagsAheadOfTheSound)
{
    const std::string tagged =
        testsupport::gstEncode(sandboxFile("tagged.ogg"),
                               std::string(kHalfSecondTone) + " ! vorbisenc name=tagger ! oggmux", tagVorbis);
    const std::string plain = encode("plain.ogg", std::string(kHalfSecondTone) + " ! vorbisenc ! oggmux");
    if (tagged.empty() || plain.empty())
        GTEST_SKIP() << "GStreamer's Vorbis encoder or Ogg muxer is missing";
    auto probe = makeProbe();
    probe->setFileName(tagged);
    const MediaTags tags = probe->tags();
    EXPECT_EQ(tags.title, "Night Drive");
    EXPECT_EQ(tags.artists, (std::vector<std::string>{"Ana", "Bo"}));
    EXPECT_EQ(tags.album, "Roads");
    EXPECT_EQ(tags.trackNumber, 3);
    EXPECT_EQ(tags.imageType, "image/png");
    ASSERT_EQ(tags.image.size(), kPixelPng.size());
    EXPECT_EQ(std::memcmp(tags.image.data(), kPixelPng.data(), kPixelPng.size()), 0);

    // Nothing of one file's tags stays with the next.
    for (const std::string& file : {plain, writeSineWave("tone.wav", 0.2), std::string()}) {
        probe->setFileName(file);
        const MediaTags none = probe->tags();
        EXPECT_TRUE(none.title.empty() && none.artists.empty() && none.album.empty() && none.image.empty())
            << file << ": " << none.title;
        EXPECT_EQ(none.trackNumber, 0) << file;
    }
}

TEST(GstMediaTest, AStreamIsNotWaitedForAndItsFailureArrivesAsAnEvent)
{
    // Port 1 on the loopback: nobody listens, the connection is refused.
    const std::string url = "http://127.0.0.1:1/radio.ogg";
    auto probe = makeProbe();
    probe->setFileName(url);
    EXPECT_TRUE(probe->fileName().empty()) << "the probe never opens a stream";

    auto player = makePlayer();
    MediaRecorder seen(*player);
    player->setFileName(url);
    EXPECT_EQ(player->fileName(), url);
    EXPECT_EQ(player->playState(), ps::kPlaying);
    EXPECT_EQ(player->duration(), 0) << "a stream's length is not known";
    ASSERT_TRUE(dispatchUntil(*player, [&] { return player->playState() == ps::kNoFile; }));
    EXPECT_TRUE(player->fileName().empty());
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

/*
 * Drives the simulated media player by hand: a test loads a file, advances a virtual clock, and
 * then checks position, state and recorded events. Position and play state can be read directly
 * after a call or a clock step, while end, state-change and picture events reach the recorder when
 * the test calls dispatchEvents. Tests that expect an event therefore advance first and dispatch
 * second. The last test covers the clock on its own: the order its listeners are called in, and
 * how they leave.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "media_events.h"
#include "platform/media.h"
#include "platform/virtual_clock.h"
#include "sandbox.h"

using namespace std::chrono_literals;
using namespace std::string_view_literals;
using platform::MediaPlayer;
using platform::VirtualClock;
using testsupport::MediaRecorder;
namespace ps = platform::play_state;

namespace {

std::string mediaFixture(std::string_view name)
{
    // The view is copied with its full length, so a name holding a 0 byte reaches the player
    // whole; ProbeLengths relies on this.
    return testsupport::fixture("platform/media").string() + "/" + std::string(name);
}

// Members are built in declaration order and destroyed in reverse: the player needs the clock, and
// the recorder needs the player. Keep this order.
class SimMediaTest : public ::testing::Test {
protected:
    VirtualClock clock;
    std::unique_ptr<MediaPlayer> player = platform::createSimMediaPlayer(clock);
    MediaRecorder seen{*player};
};

TEST_F(SimMediaTest, NoFileUntilOneIsLoaded)
{
    EXPECT_EQ(player->playState(), ps::kNoFile);
    EXPECT_EQ(player->currentPosition(), -1);
    EXPECT_EQ(player->duration(), 0);
    // With no file, play and seek are ignored: the position stays -1 rather than becoming 3, or 4
    // after the clock step.
    player->play();
    player->setCurrentPosition(3);
    clock.advance(1s);
    EXPECT_EQ(player->playState(), ps::kNoFile);
    EXPECT_EQ(player->currentPosition(), -1);
}

TEST_F(SimMediaTest, PositionFollowsTheClockOnlyWhilePlaying)
{
    // Auto-start has not been turned off, so loading alone starts playback.
    player->setFileName(mediaFixture("video-200s.simmedia"));
    EXPECT_EQ(player->playState(), ps::kPlaying);
    clock.advance(1500ms);
    EXPECT_DOUBLE_EQ(player->currentPosition(), 1.5);

    player->pause();
    clock.advance(10s);
    EXPECT_DOUBLE_EQ(player->currentPosition(), 1.5);
    EXPECT_EQ(player->playState(), ps::kPaused);

    player->play();
    clock.advance(500ms);
    player->stop();
    clock.advance(10s);
    EXPECT_EQ(player->playState(), ps::kStopped);
    EXPECT_DOUBLE_EQ(player->currentPosition(), 2.0) << "Stop holds the position";
    // Playing after a stop resumes from the held position: 1.5 + 0.5 = 2.0 at the stop, then one
    // more second gives 3.0.
    player->play();
    clock.advance(1s);
    EXPECT_DOUBLE_EQ(player->currentPosition(), 3.0);
}

TEST_F(SimMediaTest, SeekStaysInsideTheFile)
{
    player->setFileName(mediaFixture("video-200s.simmedia"));
    player->pause();
    struct Case {
        double asked, expected;
    } cases[] = {{125, 125}, {-4, 0}, {250, 200}, {0, 0}, {200, 200}};
    for (const Case& c : cases) {
        player->setCurrentPosition(c.asked);
        EXPECT_DOUBLE_EQ(player->currentPosition(), c.expected) << "asked " << c.asked;
    }
}

TEST_F(SimMediaTest, EndOfStreamArrivesOnceThroughTheDescriptor)
{
    player->setFileName(mediaFixture("tone-0.25s.wav"));
    // Takes the state change caused by loading, so that the descriptor checks below see nothing
    // but the end of the file.
    player->dispatchEvents();
    clock.advance(200ms);
    player->dispatchEvents();
    EXPECT_TRUE(seen.ends.empty());
    EXPECT_FALSE(testsupport::eventsWaiting(*player));

    // 200 ms + 60 ms = 260 ms, just past the 250 ms tone.
    clock.advance(60ms);
    EXPECT_TRUE(seen.ends.empty()) << "nothing is delivered outside dispatchEvents";
    ASSERT_TRUE(testsupport::eventsWaiting(*player));
    player->dispatchEvents();
    EXPECT_EQ(seen.ends, std::vector<std::int32_t>{0});
    EXPECT_EQ(player->playState(), ps::kStopped);
    EXPECT_EQ(player->currentPosition(), 0) << "the end rewinds";

    clock.advance(5s);
    player->dispatchEvents();
    EXPECT_EQ(seen.ends.size(), 1u);
    EXPECT_FALSE(testsupport::eventsWaiting(*player));
}

TEST_F(SimMediaTest, LoadingAnotherFileDropsTheOldFilesEnd)
{
    player->setFileName(mediaFixture("tone-0.25s.wav"));
    // The tone has run out by now, but its end is still undispatched when the next file replaces
    // it.
    clock.advance(1s);
    player->setFileName(mediaFixture("video-200s.simmedia"));
    player->dispatchEvents();
    EXPECT_TRUE(seen.ends.empty());
    EXPECT_EQ(player->playState(), ps::kPlaying);
}

TEST_F(SimMediaTest, PlayStateChangesCoalesceUntilDispatched)
{
    player->setFileName(mediaFixture("video-200s.simmedia"));
    player->dispatchEvents();
    ASSERT_EQ(seen.states, (std::vector<std::pair<int, int>>{{ps::kNoFile, ps::kPlaying}}));
    seen.states.clear();

    player->pause();
    player->play();
    player->dispatchEvents();
    EXPECT_TRUE(seen.states.empty()) << "paused and playing again is no change";

    // A dispatch compares the state last reported with the current one, so the pause in between
    // leaves no trace: one pair, playing to stopped.
    player->pause();
    player->stop();
    player->dispatchEvents();
    EXPECT_EQ(seen.states, (std::vector<std::pair<int, int>>{{ps::kPlaying, ps::kStopped}}));
}

// The duration probe: auto-start off opens without playing, and the length is known at once.
TEST_F(SimMediaTest, ProbeLengths)
{
    // One player goes through the cases in turn, so a refused file must also clear what the
    // previous one left: data-before-fmt.wav follows a tone that opened.
    struct Case {
        std::string_view file;
        std::optional<double> seconds; // nothing: the file cannot be opened
    } cases[] = {
        {"tone-0.25s.wav", 0.25},
        {"data-before-fmt.wav", std::nullopt},
        {"cut-short.wav", 0.25},
        {"video-200s.simmedia", 200},
        {"adpcm.wav", std::nullopt},
        {"no-seconds.simmedia", std::nullopt},
        {"make_media_fixtures.py", std::nullopt},
        {"missing.wav", std::nullopt},
        {"tone-0.25s.wav\0.txt"sv, std::nullopt}, // a 0 byte never cuts the name short
    };
    player->setAutoStart(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        player->setFileName(mediaFixture(c.file));
        // Had opening started playback, the 200-second clip would now stand at 1 instead of 0.
        clock.advance(1s);
        if (c.seconds) {
            EXPECT_DOUBLE_EQ(player->duration(), *c.seconds);
            EXPECT_EQ(player->playState(), ps::kStopped);
            EXPECT_EQ(player->currentPosition(), 0);
            EXPECT_EQ(player->fileName(), mediaFixture(c.file));
        } else {
            EXPECT_EQ(player->duration(), 0);
            EXPECT_EQ(player->playState(), ps::kNoFile);
            EXPECT_EQ(player->fileName(), "");
        }
    }
}

TEST_F(SimMediaTest, BadDescriptionsOpenNothing)
{
    // Besides malformed text and wrong types, this covers lengths that are numbers but out of
    // range: -1, and 1e300, which still fits a double.
    const char* texts[] = {
        "",
        "not json",
        R"({"simulatedMedia": {"seconds": -1}})",
        R"({"simulatedMedia": {"seconds": "12"}})",
        R"({"simulatedMedia": 12})",
        R"([1, 2])",
        R"({"simulatedMedia": {"seconds": 1e300}})",
    };
    const auto path = (testsupport::sandbox().base / "clip.simmedia").string();
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // A good file goes first, so the empty state below must come from refusing the
        // description.
        player->setFileName(mediaFixture("tone-0.25s.wav"));
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the player opens it.
        std::ofstream(path, std::ios::trunc) << text;
        player->setFileName(path);
        EXPECT_EQ(player->playState(), ps::kNoFile);
        EXPECT_EQ(player->duration(), 0);
    }
}

TEST_F(SimMediaTest, PicturesOnlyForMediaWithOne)
{
    player->setFileName(mediaFixture("tone-0.25s.wav"));
    clock.advance(100ms);
    player->dispatchEvents();
    EXPECT_EQ(player->imageSourceWidth(), 0);
    EXPECT_EQ(seen.frames, 0);

    player->setFileName(mediaFixture("video-200s.simmedia"));
    // The width is known right after loading, before a clock step or a dispatch.
    EXPECT_EQ(player->imageSourceWidth(), 320);
    // Two steps without a dispatch between them give a later picture the chance to replace an
    // undelivered one.
    clock.advance(100ms);
    clock.advance(100ms);
    player->dispatchEvents();
    EXPECT_EQ(seen.frames, 1) << "only the latest picture is delivered";
    EXPECT_EQ(seen.lastFrame.width, 320);
    EXPECT_EQ(seen.lastFrame.height, 240);
    EXPECT_TRUE(seen.framePixelsCoverPicture);
}

TEST_F(SimMediaTest, VolumeIsClampedAndMuteKeepsIt)
{
    struct Case {
        int asked, kept;
    } cases[] = {{-1234, -1234}, {-3000, -3000}, {-3001, -3000}, {-100000, -3000}, {0, 0}, {1, 0}, {2000, 0}};
    for (const Case& c : cases) {
        player->setVolume(c.asked);
        EXPECT_EQ(player->volume(), c.kept) << "asked " << c.asked;
    }
    player->setVolume(-1500);
    player->setMute(true);
    EXPECT_TRUE(player->mute());
    EXPECT_EQ(player->volume(), -1500);
    player->setMute(false);
    EXPECT_FALSE(player->mute());
}

TEST(VirtualClockTest, ListenersSeeEachStepAndMayLeaveDuringIt)
{
    VirtualClock clock;
    std::vector<std::string> calls;
    // Declared ahead of the first listener because that listener's callback captures it by
    // reference.
    VirtualClock::Subscription second;
    auto first = clock.listen([&](auto before, auto after) {
        calls.push_back("first " + std::to_string(before.count()) + "->" + std::to_string(after.count()));
        second.reset(); // leaves before its turn in this very step
    });
    // Registered after the first listener, so its turn comes later in the same step; by then it
    // has been dropped and "second" is never recorded.
    second = clock.listen([&](auto, auto) { calls.push_back("second"); });
    clock.advance(250ms);
    // A negative step does not turn time back, yet listeners are still called, with equal times:
    // 250->250.
    clock.advance(-5ms);
    {
        // The subscription ends with this block, so "third" is recorded for the step to 251 and
        // not for the one to 252.
        auto third = clock.listen([&](auto, auto) { calls.push_back("third"); });
        clock.advance(1ms);
    }
    clock.advance(1ms);
    EXPECT_EQ(clock.now(), 252ms);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 0->250", "first 250->250", "first 250->251", "third",
                                               "first 251->252"}));
}

} // namespace

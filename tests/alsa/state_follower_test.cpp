// Following the driver's card state from an audio thread: every publication is seen at the next
// poll, a driver that closes its block is gone at once, one that dies or comes back is noticed
// by the follower's watcher; and end to end, the effects on the sound follow nubrexd dying and
// starting again, without anything but reads on the audio side.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>
#include <vector>

#include "alsa_card_device.h"
#include "child_process.h"
#include "dsp/card_state_block.h"
#include "dsp/effects_stage.h"
#include "dsp/state_follower.h"
#include "no_system_calls.h"
#include "ostrelctl_run.h"
#include "spawned_daemon.h"

namespace {

using Clock = std::chrono::steady_clock;

dsp::CardState stateWithKey(int key)
{
    dsp::CardState state;
    state.keyShift = key;
    return state;
}

// Polls until `done` holds for the status and state read, within a generous deadline: what the
// watcher notices takes up to one of its rounds.
template <typename Done> bool pollUntil(dsp::StateFollower& follower, Done done)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    dsp::CardState state;
    while (Clock::now() < deadline) {
        const dsp::ReadStatus status = follower.poll(state);
        if (done(status, state))
            return true;
        std::this_thread::yield();
    }
    return false;
}

TEST(StateFollower, SeesEveryPublicationAndTheDriverGoingAndComingBack)
{
    const auto file = dsp::cardStatePath(testsupport::sandbox().runtime);
    std::filesystem::create_directories(file.parent_path());
    std::error_code error;
    auto writer = dsp::CardStateWriter::create(file, stateWithKey(1), error);
    ASSERT_TRUE(writer) << error.message();

    dsp::StateFollower follower(file);
    dsp::CardState state;
    ASSERT_EQ(follower.poll(state), dsp::ReadStatus::Ok)
        << "a running driver is followed from the first poll";
    EXPECT_EQ(state, stateWithKey(1));

    writer->publish(stateWithKey(2));
    ASSERT_EQ(follower.poll(state), dsp::ReadStatus::Ok);
    EXPECT_EQ(state, stateWithKey(2)) << "a publication is seen at the next poll";

    writer.reset();
    EXPECT_EQ(follower.poll(state), dsp::ReadStatus::NoDriver) << "a closed block is gone at once";

    writer = dsp::CardStateWriter::create(file, stateWithKey(3), error);
    ASSERT_TRUE(writer) << error.message();
    EXPECT_TRUE(pollUntil(follower, [](dsp::ReadStatus status, const dsp::CardState& s) {
        return status == dsp::ReadStatus::Ok && s == stateWithKey(3);
    })) << "a driver that comes back is followed again";
}

// What an output's audio thread does each period, while the driver publishes one change after
// another into the shared block: reads only, not one system call.
TEST(StateFollower, TheAudioSideMakesNoSystemCallWhileTheDriverPublishes)
{
    const auto file = dsp::cardStatePath(testsupport::sandbox().runtime);
    std::filesystem::create_directories(file.parent_path());
    std::error_code error;
    auto writer = dsp::CardStateWriter::create(file, stateWithKey(0), error);
    ASSERT_TRUE(writer) << error.message();
    dsp::EffectsStage stage(testsupport::sandbox().runtime);
    ASSERT_TRUE(stage.prepare(48000, 2));
    std::vector<float> block(2 * 240, 0.25f);
    stage.process(block.data(), 240); // the first period picks the driver up

    testsupport::NoSystemCalls audio([&] {
        for (int period = 0; period < 4000; ++period)
            stage.process(block.data(), 240);
    });
    dsp::CardState state;
    state.eaxEnable = 1;
    state.voiceCancel = 1;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (int change = 0; !audio.ended() && Clock::now() < deadline; ++change) {
        state.keyShift = change % 5 - 2;
        state.equalizer.values[0] = change % 2 ? 0x3FF : 0;
        writer->publish(state);
    }
    EXPECT_EQ(audio.verdict(), "");
}

// The card's effects on a 1 kHz tone, block by block, as the plugin runs them.
class ToneThroughTheCard {
public:
    static constexpr unsigned kRate = 48000, kChannels = 2, kBlock = 240;

    ToneThroughTheCard() : stage_(testsupport::sandbox().runtime)
    {
        EXPECT_TRUE(stage_.prepare(kRate, kChannels));
    }

    // The level of the next block, relative to the tone's own.
    double nextBlockDb()
    {
        auto block = cardtest::tone(1000, 0.25f, kRate, kChannels, kBlock, frame_);
        frame_ += kBlock;
        stage_.process(block.data(), kBlock);
        return cardtest::levelDb(block, kChannels, 0, 0, kBlock) - 20 * std::log10(0.25 / std::sqrt(2.0));
    }

    // Plays on until the level is within 0.5 dB of `db` for 20 blocks in a row (100 ms): the
    // change has come and settled. False when it does not within a generous deadline.
    bool settlesAt(double db)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        int inARow = 0;
        while (Clock::now() < deadline) {
            inARow = std::abs(nextBlockDb() - db) <= 0.5 ? inARow + 1 : 0;
            if (inARow == 20)
                return true;
            std::this_thread::yield();
        }
        return false;
    }

private:
    dsp::EffectsStage stage_;
    std::size_t frame_ = 0;
};

int ostrelctl(std::vector<std::string> args)
{
    return testsupport::runOstrelctl(std::move(args)).status;
}

TEST(StateFollower, TheEffectsFollowADriverThatDiesAndComesBack)
{
    testsupport::SpawnedDaemon driver(std::filesystem::path(OSTREL_SOURCE_DIR) / "sim/machines/default.json",
                                      testsupport::sandbox().root / "nubrex-state.json");
    ASSERT_TRUE(driver.start()) << driver.output();
    ASSERT_EQ(ostrelctl({"eq", "on"}), 0);
    ASSERT_EQ(ostrelctl({"eq", "5", "-12"}), 0);

    ToneThroughTheCard card;
    EXPECT_TRUE(card.settlesAt(-12));
    ASSERT_TRUE(driver.kill(SIGKILL));
    EXPECT_TRUE(card.settlesAt(0)) << "without the driver the tone passes through";
    ASSERT_TRUE(driver.start()) << driver.output();
    EXPECT_TRUE(card.settlesAt(-12)) << "the driver's state, kept across its restart, is heard again";
    ASSERT_TRUE(driver.kill(SIGTERM));
    EXPECT_TRUE(card.settlesAt(0));
}

} // namespace

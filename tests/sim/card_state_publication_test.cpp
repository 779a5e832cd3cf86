// The card state block the driver publishes for audio threads: there from the start with the
// restored state, every effect change in it by the time the client has its answer (whichever way
// the change came), nothing published for changes that are not effects, and gone while the
// driver is gone.

#include <gtest/gtest.h>

#include <functional>

#include "dsp/card_state_block.h"
#include "model_support.h"
#include "transport_support.h"

namespace {

using transporttest::Client;
using transporttest::RunningServer;

// Reads the state with a new reader on each call, so nothing an earlier reader held can pass for
// the current state. If the block cannot be read the test is marked as failed, and the caller goes
// on with a default state.
dsp::CardState published()
{
    dsp::CardStateReader reader(dsp::cardStatePath(testsupport::sandbox().runtime));
    reader.refresh();
    dsp::CardState state;
    EXPECT_EQ(reader.read(state), dsp::ReadStatus::Ok);
    return state;
}

// The same read as published(), but a missing block is an answer here and not a failure, so a test
// can ask for its absence.
bool blockPresent()
{
    dsp::CardStateReader reader(dsp::cardStatePath(testsupport::sandbox().runtime));
    reader.refresh();
    dsp::CardState state;
    return reader.read(state) == dsp::ReadStatus::Ok;
}

// The request for the server's control channel, the way in for a change that does not come from
// the test's client.
nlohmann::json setProperty(const platform::Guid& set, std::uint32_t id, std::int32_t value)
{
    return {{"op", "set-property"}, {"set", set.toString()}, {"id", id}, {"value", value}};
}

TEST(CardStatePublication, EveryEffectChangeIsPublishedBeforeTheAnswer)
{
    RunningServer running;
    Client client;
    const dsp::CardState initial = published();
    EXPECT_EQ(initial.speakerMask, 0x3Fu) << "the machine's state from the start";
    EXPECT_EQ(initial.equalizer.frequency(5), 1000);

    // One way to change the state, and the check that recognises its result in the published
    // block.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool(const dsp::CardState&)> seen;
    };
    // All cases run on one server and their changes add up, so each needs a value the earlier ones
    // did not leave behind: the key shift goes to -3 first and to 4 in the last case.
    const Case cases[] = {
        {"EAX switch", [&] { client.write32(sim::kSetEaxOption, 0, 1); },
         [](const dsp::CardState& s) { return s.eaxEnable == 1; }},
        {"environment", [&] { client.write32(sim::kSetEaxListener, 11, 7); },
         [](const dsp::CardState& s) { return s.listener.environment == 7u; }},
        {"voice cancellation", [&] { client.write32(sim::kSetKaraoke, 0, 1); },
         [](const dsp::CardState& s) { return s.voiceCancel == 1; }},
        {"key shift", [&] { client.write32(sim::kSetKaraoke, 1, -3); },
         [](const dsp::CardState& s) { return s.keyShift == -3; }},
        {"gain control", [&] { client.write32(sim::kSetAgc, 0, 1); },
         [](const dsp::CardState& s) { return s.agcEnable == 1; }},
        {"speaker configuration", [&] { client.write32(sim::kSetCodec, 1, 0x33); },
         [](const dsp::CardState& s) { return s.speakerMask == 0x33u; }},
        {"equalizer band gain", [&] { client.write32(sim::kSetEqualizer, 20, -600); },
         [](const dsp::CardState& s) { return s.equalizer.gain(5) == -600; }},
        {"equalizer enable mask", [&] { client.write32(sim::kSetEqualizer, 0, 0x3FF); },
         [](const dsp::CardState& s) { return s.equalizer.values[0] == 0x3FF; }},
        {"a change from outside", [&] { running.server.control(setProperty(sim::kSetKaraoke, 1, 4)); },
         [](const dsp::CardState& s) { return s.keyShift == 4; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a case would pass on a value that was already there before its change.
        ASSERT_FALSE(c.seen(published()));
        c.change();
        // There is no waiting or retrying on purpose: the change has returned with its answer, so
        // the block must already show it.
        EXPECT_TRUE(c.seen(published()));
    }
}

TEST(CardStatePublication, GoneWhileTheDriverIsGone)
{
    {
        RunningServer running;
        Client client;
        // The value 2 is the trace followed from here on, through the republishing and into the
        // second server.
        ASSERT_EQ(client.write32(sim::kSetKaraoke, 1, 2), platform::kStatusSuccess);
        running.server.control({{"op", "unpublish"}});
        EXPECT_FALSE(blockPresent());
        running.server.control({{"op", "republish"}});
        EXPECT_EQ(published().keyShift, 2);
    }
    EXPECT_FALSE(blockPresent()) << "a stopped driver withdraws its state";
    // A new server in the same sandbox. No write follows, so the 2 can only come from the state
    // that was kept.
    RunningServer restarted;
    EXPECT_EQ(published().keyShift, 2) << "the restored state is published at start";
}

} // namespace

namespace {

TEST(CardStatePublication, AWriteOnAnEffectLineIsPublishedToo)
{
    RunningServer running;
    Client client;
    // The karaoke line's switch is the control that moves with voice cancellation.
    const auto before = running.server.control({{"op", "mixer-get"}})["values"];
    // Finds the control by its effect: all mixer values are taken before and after the property
    // write, and the id whose values differ is the switch.
    ASSERT_EQ(client.write32(sim::kSetKaraoke, 0, 1), platform::kStatusSuccess);
    const auto after = running.server.control({{"op", "mixer-get"}})["values"];
    std::vector<std::uint32_t> moved;
    for (const auto& [id, values] : after.items())
        if (before[id] != values)
            moved.push_back(std::uint32_t(std::stoul(id)));
    // Exactly one control may move, or moved[0] could be the wrong one to write below.
    ASSERT_EQ(moved.size(), 1u);
    ASSERT_EQ(published().voiceCancel, 1);

    // Switches voice cancellation off from the mixer's side; it was just seen as 1, so the 0 read
    // next comes from this write.
    ASSERT_TRUE(running.server.control({{"op", "mixer-set"}, {"control", moved[0]}, {"value", 0}})["ok"]);
    EXPECT_EQ(published().voiceCancel, 0);
}

} // namespace

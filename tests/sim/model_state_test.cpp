// Saving and restoring the driver's settings, and which changes count as ones to save.

#include <gtest/gtest.h>

#include "model_support.h"

namespace {

using namespace modeltest;
using nlohmann::json;

// A model whose every setting differs from the machine's start.
sim::DriverModel changedModel()
{
    // The writes below go to device 0, the default of request(). Device 1 stays as the machine
    // starts it, which the tests use as a check that devices are kept apart.
    sim::DriverModel model(shippedMachine("two-devices-first-no-wave"));
    write32(model, sim::kSetEaxListener, 11, le32(9));
    // Has to come after the environment, whose preset brings its own size and would replace this
    // one. It also rescales, so the saved listener is not simply a copy of preset 9.
    write32(model, sim::kSetEaxListener, 12, f32(20.0f));
    write32(model, sim::kSetKaraoke, 0, le32(1));
    write32(model, sim::kSetKaraoke, 1, le32(static_cast<std::uint32_t>(-3)));
    write32(model, sim::kSetEaxOption, 0, le32(1));
    write32(model, sim::kSetAgc, 0, le32(1));
    write32(model, sim::kSetCodec, 1, le32(0x33));
    write32(model, sim::kSetEqualizer, 0, le32(0x3FF));
    write32(model, sim::kSetEqualizer, 36, le32(static_cast<std::uint32_t>(-700)));
    write32(model, sim::kSetEqualizer, 38, le32(12345)); // band 9 third value
    write32(model, sim::kSetEqualizer, 35, le32(54321)); // band 8 fourth value, outside the record
    return model;
}

// Everything a program can read back from a device.
std::vector<std::vector<std::uint8_t>> snapshot(sim::DriverModel& model, std::size_t device)
{
    // Id 39 returns the equalizer record, which does not contain the value at id 35, so that one
    // is read separately; without it a lost fourth value would go unnoticed. Codec ids 0 and 3 are
    // left out because they cannot be written.
    return {read(model, sim::kSetEaxListener, 1, 56, device), read(model, sim::kSetKaraoke, 0, 4, device),
            read(model, sim::kSetKaraoke, 1, 4, device),      read(model, sim::kSetEaxOption, 0, 4, device),
            read(model, sim::kSetAgc, 0, 4, device),          read(model, sim::kSetCodec, 1, 4, device),
            read(model, sim::kSetEqualizer, 39, 120, device), read(model, sim::kSetEqualizer, 35, 4, device)};
}

TEST(State, SaveAndLoadRoundTripEverySetting)
{
    auto model = changedModel();
    json saved = model.saveState();
    // Through text, as the state file carries it.
    json reread = json::parse(saved.dump());
    // Must be the same machine as the saved one, since a state whose devices do not match is
    // refused.
    sim::DriverModel fresh(shippedMachine("two-devices-first-no-wave"));
    // Without this the comparisons after loading could pass even if loadState did nothing.
    ASSERT_NE(snapshot(fresh, 0), snapshot(model, 0));
    ASSERT_TRUE(fresh.loadState(reread));
    EXPECT_EQ(snapshot(fresh, 0), snapshot(model, 0));
    // Device 1 was never changed, so this catches settings of device 0 being restored to the wrong
    // device.
    EXPECT_EQ(snapshot(fresh, 1), snapshot(model, 1));
    EXPECT_FALSE(fresh.takeDirty()) << "restoring is not a change to save";
}

// takeDirty() returns the mark and clears it, so every call below reports only on what happened
// since the call before.
TEST(State, DirtyOnlyAfterAChangeToASetting)
{
    sim::DriverModel model(shippedMachine("default"));
    EXPECT_FALSE(model.takeDirty());
    read(model, sim::kSetEaxListener, 1, 56);
    EXPECT_FALSE(model.takeDirty()) << "reads change nothing";
    // The switch starts at 0 on this machine. The write is accepted, but it is the change of a
    // value that counts and not the write.
    write32(model, sim::kSetAgc, 0, le32(0));
    EXPECT_FALSE(model.takeDirty()) << "writing the value it already has";
    write32(model, sim::kSetAgc, 0, le32(1));
    EXPECT_TRUE(model.takeDirty());
    EXPECT_FALSE(model.takeDirty()) << "taken";
    // Id 2 is past the end of the karaoke set. It goes through request() because write32 would
    // fail the test on a refusal.
    EXPECT_NE(request(model, sim::kSetKaraoke, 2, sim::kPropertyWrite, le32(1)).status, 0u);
    EXPECT_FALSE(model.takeDirty());
}

// One way to spoil a saved state; each must be refused with the state left as it was.
struct BadState {
    const char* what;
    // Edits the saved state in place. A plain function pointer is enough because the lambdas in
    // the table capture nothing.
    void (*spoil)(json&);
};

class RefusedState : public testing::TestWithParam<BadState> {};

TEST_P(RefusedState, LeavesTheStateUntouched)
{
    // Starts from a state that loads when left alone, as the round trip test shows, so the single
    // spoiled spot is the reason for the refusal.
    auto model = changedModel();
    json state = model.saveState();
    GetParam().spoil(state);
    // A machine at its start values differs from the saved device 0, so a state applied in part
    // would be visible in the first snapshot.
    sim::DriverModel target(shippedMachine("two-devices-first-no-wave"));
    auto before0 = snapshot(target, 0);
    auto before1 = snapshot(target, 1);
    EXPECT_FALSE(target.loadState(state)) << state.dump();
    EXPECT_EQ(snapshot(target, 0), before0);
    EXPECT_EQ(snapshot(target, 1), before1) << "a fault in one device refuses the whole file";
}

// Most faults sit in device 1, after a sound device 0, to show that everything is checked before
// anything is applied. 4294967296 is 2^32 and would become a valid pitch of 0 if cut to 32 bits
// before the range check. 1e300 is a valid JSON number but too large for a float. A null size is
// what the JSON library writes for a NaN or an infinity. The eleventh gain is one more than the
// ten that are saved.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedState,
    testing::Values(
        BadState{"not_an_object", [](json& s) { s = json::array(); }},
        BadState{"newer_version", [](json& s) { s["version"] = 2; }},
        BadState{"other_format", [](json& s) { s["format"] = "something-else"; }},
        BadState{"extra_key", [](json& s) { s["extra"] = 1; }},
        BadState{"one_device_missing", [](json& s) { s["devices"].erase(1); }},
        BadState{"other_machine",
                 [](json& s) { s["devices"][0]["instanceId"] = "PCI\\VEN_1039&DEV_7018\\0"; }},
        // The fault is in the second device: the first must not have been applied either.
        BadState{"voice_cancel_text", [](json& s) { s["devices"][1]["voiceCancel"] = "1"; }},
        BadState{"pitch_out_of_range", [](json& s) { s["devices"][1]["pitchShift"] = 4294967296LL; }},
        // Values the driver refuses in a request are refused in the file too.
        BadState{"key_shift_99", [](json& s) { s["devices"][1]["pitchShift"] = 99; }},
        BadState{"key_shift_minus_5", [](json& s) { s["devices"][1]["pitchShift"] = -5; }},
        BadState{"voice_cancel_2", [](json& s) { s["devices"][1]["voiceCancel"] = 2; }},
        BadState{"eax_enable_minus_1", [](json& s) { s["devices"][1]["eaxEnable"] = -1; }},
        BadState{"agc_enable_256", [](json& s) { s["devices"][1]["agcEnable"] = 256; }},
        BadState{"negative_mask", [](json& s) { s["devices"][1]["speakerMask"] = -1; }},
        BadState{"listener_field_missing", [](json& s) { s["devices"][1]["listener"].erase("flags"); }},
        BadState{"listener_environment_26", [](json& s) { s["devices"][1]["listener"]["environment"] = 26; }},
        BadState{"listener_size_null",
                 [](json& s) { s["devices"][1]["listener"]["environmentSize"] = nullptr; }},
        BadState{"listener_float_too_big", [](json& s) { s["devices"][1]["listener"]["decayTime"] = 1e300; }},
        BadState{"listener_room_fraction", [](json& s) { s["devices"][1]["listener"]["room"] = 1.5; }},
        BadState{"eleven_gains", [](json& s) { s["devices"][1]["equalizer"]["gains"].push_back(0); }},
        BadState{"fourth_value_text", [](json& s) { s["devices"][1]["equalizer"]["fourthValues"][8] = "x"; }},
        BadState{"eq_missing", [](json& s) { s["devices"][1].erase("equalizer"); }}),
    [](const testing::TestParamInfo<BadState>& info) { return std::string(info.param.what); });

TEST(Control, GetStateAndPropertyRequestsThroughTheChannel)
{
    sim::DriverModel model(shippedMachine("default"));
    // The value may be given as a plain number, while the read below returns it as bytes.
    auto reply = model.control(
        {{"op", "set-property"}, {"set", sim::kSetKaraoke.toString()}, {"id", 1}, {"value", -2}});
    ASSERT_TRUE(reply["ok"]) << reply.dump();
    // A write through the channel counts as a change to save, just like a property request.
    EXPECT_TRUE(model.takeDirty());
    reply =
        model.control({{"op", "get-property"}, {"set", sim::kSetKaraoke.toString()}, {"id", 1}, {"size", 4}});
    // -2 is 0xFFFFFFFE, listed with the lowest byte first.
    EXPECT_EQ(reply["value"], json::array({0xFE, 0xFF, 0xFF, 0xFF}));
    reply = model.control({{"op", "get-state"}});
    ASSERT_TRUE(reply["ok"]);
    EXPECT_EQ(reply["state"]["devices"][0]["pitchShift"], -2);
    // Sits beside "state" in the reply and not inside it, so it is not part of what gets saved.
    EXPECT_EQ(reply["spdif"], json::array({0}));

    // Id 2 does not exist. The command is well formed, so the reply carries the driver's status
    // for the failed request.
    reply =
        model.control({{"op", "get-property"}, {"set", sim::kSetKaraoke.toString()}, {"id", 2}, {"size", 4}});
    EXPECT_FALSE(reply["ok"]);
    EXPECT_EQ(reply["status"], platform::kStatusInvalidParameter);
}

TEST(Control, MalformedCommandsAreRefusedWithAReason)
{
    sim::DriverModel model(shippedMachine("default"));
    // The faults range from the shape of the command to single arguments: no object, an op that is
    // not text or not known, a device the machine lacks, a negative status, a refused rate or
    // time, a malformed GUID, 256 where a byte is expected, and a read of 2^30 bytes.
    const json commands[] = {
        json::array(),
        {{"op", 3}},
        {{"op", "reboot"}},
        {{"op", "spdif-status"}, {"device", 1}, {"value", 0}},
        {{"op", "spdif-status"}, {"value", -1}},
        {{"op", "spdif-lock"}, {"rate", 96000}},
        {{"op", "spdif-lock"}, {"rate", 48000}, {"when", "later"}},
        {{"op", "set-property"}, {"set", "not-a-guid"}, {"id", 0}, {"value", 1}},
        {{"op", "set-property"}, {"set", sim::kSetAgc.toString()}, {"id", 0}, {"value", json::array({256})}},
        {{"op", "get-property"}, {"set", sim::kSetAgc.toString()}, {"id", 0}, {"size", 1 << 30}},
    };
    // The same model takes all the commands, so a side effect of any of them would last until the
    // check after the loop.
    for (const auto& c : commands) {
        auto reply = model.control(c);
        EXPECT_FALSE(reply["ok"]) << c.dump();
        EXPECT_TRUE(reply.contains("error")) << c.dump();
    }
    // Codec id 3 is read because the spdif commands are the ones that could have altered it.
    EXPECT_EQ(u32At(read(model, sim::kSetCodec, 3, 4), 0), 0u) << "nothing half-applied";
}

} // namespace

// The driver's mixer model: what machine descriptions may say about a mixer, the topology the
// default machine offers its two users (the applet's switches and the rack's special lines), the
// value rules of control details, and the saved state.

#include "model_support.h"
#include "sim/mixer_model.h"

namespace {

using platform::MixerResult;
namespace mw = platform::mixer_wire;
namespace ct = platform::control_type;
namespace component = platform::component;

// A refusal yields an empty Machine, so callers testing refusals look at the error instead. The
// mixer text begins on the second line of the description, after the line break inside the
// literal.
sim::Machine machineWithMixer(const std::string& mixer, sim::LoadError& error)
{
    std::string text = R"({"devices": [{"instanceId": "PCI\\VEN_8086&DEV_2415\\1",
  "mixer": )" + mixer + "}]}";
    auto machine = sim::parseMachine(text, "test.json", error);
    return machine ? *machine : sim::Machine{};
}

struct Refusal {
    const char* name;
    std::string mixer;
    const char* reason;
};

// Wraps the controls in a single destination under a valid product name, so a case can be wrong in
// one place. lineMembers is followed by a comma and so must not be empty; its default of two
// channels is what the value count case relies on.
std::string destinations(const std::string& controls, const std::string& lineMembers = R"("channels": 2)")
{
    return R"({"productName": "OSTREL AC97", "destinations": [{)" + lineMembers + R"(, "controls": [)" +
           controls + "]}]}";
}

TEST(MixerDescription, RefusesWhatTheDriverCouldNotOffer)
{
    // One more than the limit of 16. The destinations are empty objects, so the refusal has to
    // name their count and not something missing inside them.
    std::string seventeen = R"({"productName": "OSTREL", "destinations": [)";
    for (int i = 0; i < 17; ++i)
        seventeen += std::string(i ? "," : "") + "{}";
    seventeen += "]}";
    // Length cases are one over the limit: the product name has 32 characters against 31, the
    // short name 16 against 15. Each reason is a fragment of the expected text, so wording around
    // it may change.
    const Refusal cases[] = {
        {"no product name", R"({"destinations": []})", "no \"productName\""},
        {"product name too long", R"({"productName": "OSTREL 0123456789012345678901234"})", "longer than 31"},
        {"unknown control key", destinations(R"({"type": "mute", "colour": 1})"), "unknown key \"colour\""},
        {"short name too long", destinations(R"({"type": "mute", "shortName": "0123456789abcdef"})"),
         "longer than 15"},
        {"switch value above 1", destinations(R"({"type": "onoff", "value": 2})"), "outside 0..1"},
        {"selector without items", destinations(R"({"type": "mux"})"), "needs \"items\""},
        {"items on a switch", destinations(R"({"type": "mute", "items": ["a"]})"), "only selector"},
        {"value count for two channels", destinations(R"({"type": "volume", "value": [1, 2, 3]})"),
         "2 values expected"},
        {"unknown control type", destinations(R"({"type": "knob"})"), "unknown control type"},
        {"unknown component type", destinations("", R"("componentType": "dst-bogus")"),
         "unknown component type"},
        {"nine channels", destinations("", R"("channels": 9)"), "1 to 8 channels"},
        {"seventeen destinations", seventeen, "more than 16"},
    };
    for (const auto& c : cases) {
        sim::LoadError error;
        // The machine is dropped because the error carries what is tested. A description accepted
        // by mistake leaves the reason without the expected fragment, and the check below fails.
        machineWithMixer(c.mixer, error);
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.name << ": " << error.message();
        // The reason must also hold the word "mixer", so that an author with a long description
        // knows which member to look at.
        EXPECT_NE(error.reason.find("mixer"), std::string::npos) << c.name << ": names the member";
        EXPECT_GT(error.line, 0) << c.name;
    }
}

// A shipped machine's mixer beside the driver state its effect lines show.
struct MachineMixer {
    explicit MachineMixer(const std::string& name)
        : machine(modeltest::shippedMachine(name)), card(machine), model(machine, card)
    {
    }
    // Members are built in the order they are declared, and card and model are constructed from
    // the ones before them. Reordering these lines would hand a constructor an object that does
    // not exist yet.
    sim::Machine machine;
    sim::DriverModel card;
    sim::MixerModel model;
};

// Finds lines and controls by short name, as a client would.
struct Topology {
    // A reference, so the model must outlive the Topology.
    sim::MixerModel& model;

    // A failed lookup is recorded but does not stop the test, and the caller gets whatever line
    // the failed result holds. Checks that follow such a failure mean little.
    platform::MixerLine destination(std::uint32_t componentType)
    {
        auto line = model.line(0, mw::LineBy::ComponentType, componentType, 0);
        EXPECT_TRUE(line) << componentType;
        return line.value;
    }
    // Asks for each source index below the destination's connection count and compares short names
    // exactly, case included. A source that cannot be read is skipped, so it does not hide those
    // after it.
    platform::MixerLine source(const platform::MixerLine& destination, std::string_view shortName)
    {
        for (std::uint32_t s = 0; s < destination.connections; ++s) {
            auto line = model.line(0, mw::LineBy::Source, destination.destination, s);
            if (line && line.value.shortName == shortName)
                return line.value;
        }
        ADD_FAILURE() << "no source " << shortName;
        return {};
    }
    std::vector<platform::MixerControl> controls(std::uint32_t lineId)
    {
        return model.lineControls(0, lineId).value;
    }
    // Doubles as a check: a line without such a control fails the test here, which is why some
    // callers ignore the returned id.
    std::uint32_t control(std::uint32_t lineId, std::uint32_t type)
    {
        auto c = model.controlByType(0, lineId, type);
        EXPECT_TRUE(c) << "control type " << std::hex << type << " on line " << lineId;
        return c.value.controlId;
    }
};

// Keeps the order of the controls, so a comparison with a list also checks the order in which the
// model offers them.
std::vector<std::uint32_t> types(const std::vector<platform::MixerControl>& controls)
{
    std::vector<std::uint32_t> out;
    for (const auto& c : controls)
        out.push_back(c.type);
    return out;
}

TEST(MixerTopology, DefaultMachineOffersTheSwitchesAndTheRackLines)
{
    MachineMixer m("default");
    sim::MixerModel& model = m.model;
    Topology t{model};
    auto caps = model.caps(0);
    ASSERT_TRUE(caps);
    // Seven characters are the word and its trailing space; the rest of the name is left open.
    EXPECT_EQ(caps.value.productName.substr(0, 7), "OSTREL ");
    EXPECT_GE(caps.value.destinations, 4u);

    auto speakers = t.destination(component::kDstSpeakers);
    for (const char* name : {"Surround", "Center"})
        t.control(t.source(speakers, name).lineId, ct::kOnOff);
    auto recording = t.destination(component::kDstWaveIn);
    EXPECT_GE(recording.connections, 9u);
    t.control(t.source(recording, "SPDIF").lineId, ct::kOnOff);

    // The rack tells its lines apart by their counts alone.
    std::vector<platform::MixerLine> effect, karaoke;
    // Looks at every destination instead of stopping at a match, because a second line with the
    // same counts would make the rack's choice ambiguous. The size checks after the loop demand
    // exactly one of each.
    for (std::uint32_t d = 0; d < caps.value.destinations; ++d) {
        auto line = model.line(0, mw::LineBy::Destination, d, 0).value;
        if (line.connections == 3 && line.controls == 4)
            effect.push_back(line);
        if (line.connections == 1 && line.controls == 2)
            karaoke.push_back(line);
    }
    ASSERT_EQ(effect.size(), 1u);
    ASSERT_EQ(karaoke.size(), 1u);
    auto effectTypes = types(t.controls(effect[0].lineId));
    EXPECT_EQ(std::count(effectTypes.begin(), effectTypes.end(), ct::kMux), 1);
    EXPECT_EQ(std::count(effectTypes.begin(), effectTypes.end(), ct::kMute), 1);
    const std::uint32_t mux = t.control(effect[0].lineId, ct::kMux);
    // The last argument is the number of items, three, and must match the selector, which has one
    // item for each of the line's three sources.
    auto texts = model.listTexts(0, mux, effect[0].channels, 3);
    ASSERT_TRUE(texts);
    std::vector<std::string> names;
    for (const auto& text : texts.value)
        names.push_back(text.name);
    EXPECT_EQ(names, (std::vector<std::string>{"hall", "pub", "stadium"}));
    // Each text points to a source through param1. Item 1, "pub", must carry the line id of source
    // 1, so that a client can get from a choice to its line.
    EXPECT_EQ(texts.value[1].param1,
              model.line(0, mw::LineBy::Source, effect[0].destination, 1).value.lineId);

    EXPECT_EQ(types(t.controls(karaoke[0].lineId)), (std::vector<std::uint32_t>{ct::kMute, ct::kOnOff}));
    auto key = model.line(0, mw::LineBy::Source, karaoke[0].destination, 0).value;
    auto fader = t.controls(key.lineId);
    ASSERT_EQ(fader.size(), 1u);
    EXPECT_EQ(fader[0].minimum, 0u);
    EXPECT_EQ(fader[0].maximum, 65535u);

    // A search by component type reaches source lines as well as destinations.
    auto cd = model.line(0, mw::LineBy::ComponentType, component::kSrcCompactDisc, 0);
    ASSERT_TRUE(cd);
    EXPECT_EQ(types(t.controls(cd.value.lineId)), (std::vector<std::uint32_t>{ct::kVolume, ct::kMute}));
}

TEST(MixerTopology, LinesThatCannotBeReadOrDoNotExist)
{
    MachineMixer m("mixer-odd-sources");
    sim::MixerModel& model = m.model;
    // Source 1 of the speakers destination is described as unreadable.
    EXPECT_EQ(model.line(0, mw::LineBy::Source, 0, 1).result, MixerResult::Error);
    // This is the unreadable source again, now by line id. The id holds the source index plus one
    // in the upper 16 bits and the destination in the lower: source 1 of destination 0 is 0x20000.
    // Both routes must give the same result.
    EXPECT_EQ(model.line(0, mw::LineBy::LineId, 2u << 16 | 0, 0).result, MixerResult::Error);
    // The source after the unreadable one can still be read.
    EXPECT_TRUE(model.line(0, mw::LineBy::Source, 0, 2));
    EXPECT_EQ(model.line(0, mw::LineBy::Source, 0, 4).result, MixerResult::InvalidLine);
    EXPECT_EQ(model.line(0, mw::LineBy::Destination, 2, 0).result, MixerResult::InvalidLine);
    EXPECT_EQ(model.line(0, mw::LineBy::ComponentType, component::kDstHeadphones, 0).result,
              MixerResult::InvalidLine);
    EXPECT_EQ(model.line(0, mw::LineBy::LineId, 0xFFFFFFFF, 0).result, MixerResult::InvalidLine);
    EXPECT_EQ(model.lineControls(0, 7).result, MixerResult::InvalidLine);
    EXPECT_EQ(model.controlByType(0, 0, ct::kMux).result, MixerResult::InvalidControl);
    EXPECT_EQ(model.caps(1).result, MixerResult::BadDeviceId);
}

class MixerValues : public ::testing::Test {
protected:
    MixerValues() : t{model}
    {
        auto speakers = t.destination(component::kDstSpeakers);
        masterVolume = t.control(speakers.lineId, ct::kVolume); // 2 channels, one value each
        masterMute = t.control(speakers.lineId, ct::kMute);     // 2 channels, uniform
        surround = t.control(t.source(speakers, "Surround").lineId, ct::kOnOff);
        // The selector is found the way the rack finds it, by the line with three connections. If
        // none matches, mux stays 0, which is not a valid control id, and the selector tests fail.
        for (std::uint32_t d = 0; d < 4; ++d) {
            auto line = model.line(0, mw::LineBy::Destination, d, 0).value;
            if (line.connections == 3)
                mux = t.control(line.lineId, ct::kMux);
        }
    }

    // Keeps the model's changed flag in lastChanged for the test to inspect. The local starts as
    // false, so the flag of an earlier call is not carried over.
    MixerResult set(std::uint32_t id, std::uint32_t channels, std::uint32_t items,
                    std::vector<std::uint32_t> v)
    {
        bool changed = false;
        auto result = model.setValues(0, id, channels, items, v, changed);
        lastChanged = changed;
        return result;
    }
    std::vector<std::uint32_t> get(std::uint32_t id, std::uint32_t channels, std::uint32_t items = 0)
    {
        auto v = model.values(0, id, channels, items);
        EXPECT_TRUE(v) << platform::toString(v.result);
        return v.value;
    }

    // m, model and t must stay in this order, as each is initialised from the one before. The
    // constructor body runs after all the members are set, so the ids it finds are not overwritten
    // by the zeros below.
    MachineMixer m{"default"};
    sim::MixerModel& model = m.model;
    Topology t;
    std::uint32_t masterVolume = 0, masterMute = 0, surround = 0, mux = 0;
    bool lastChanged = false;
};

TEST_F(MixerValues, ChannelsAndItems)
{
    ASSERT_EQ(set(masterVolume, 1, 0, {1000}), MixerResult::Success);
    EXPECT_EQ(get(masterVolume, 2), (std::vector<std::uint32_t>{1000, 1000})) << "one channel sets both";
    ASSERT_EQ(set(masterVolume, 2, 0, {10, 20}), MixerResult::Success);
    EXPECT_EQ(get(masterVolume, 2), (std::vector<std::uint32_t>{10, 20}));
    // Asking for one channel returns the first channel's value, here 10 of 10 and 20.
    EXPECT_EQ(get(masterVolume, 1), (std::vector<std::uint32_t>{10}));

    ASSERT_EQ(set(masterMute, 1, 0, {1}), MixerResult::Success);
    EXPECT_EQ(get(masterMute, 2), (std::vector<std::uint32_t>{1, 1})) << "a uniform control reads the same";

    // A selector takes one flag per item, so {0, 0, 1} picks the third.
    ASSERT_EQ(set(mux, 1, 3, {0, 0, 1}), MixerResult::Success);
    EXPECT_EQ(get(mux, 1, 3), (std::vector<std::uint32_t>{0, 0, 1}));
}

TEST_F(MixerValues, RefusedRequestsChangeNothing)
{
    // The whole saved state is compared at the end, so a refused request that altered some other
    // control would show up too.
    const auto before = model.saveState();
    struct Case {
        const char* name;
        std::uint32_t control, channels, items;
        std::vector<std::uint32_t> values;
        MixerResult expected;
    };
    // In the second case the first value, 5, is valid and the second is one above 65535. Storing
    // values while checking them would leave 5 in the first channel, so the whole request has to
    // be checked first.
    const Case cases[] = {
        {"switch above its maximum", surround, 1, 0, {2}, MixerResult::InvalidValue},
        {"fader above its maximum", masterVolume, 2, 0, {5, 65536}, MixerResult::InvalidValue},
        {"no channels", surround, 0, 0, {}, MixerResult::InvalidParam},
        {"more channels than the line", surround, 2, 0, {1, 1}, MixerResult::InvalidParam},
        {"items on a switch", surround, 1, 3, {1, 0, 0}, MixerResult::InvalidParam},
        {"selector without its items", mux, 1, 0, {1}, MixerResult::InvalidParam},
        {"too few values", masterVolume, 2, 0, {5}, MixerResult::InvalidParam},
        {"control id 0", 0, 1, 0, {1}, MixerResult::InvalidControl},
        {"control id beyond the last", 10000, 1, 0, {1}, MixerResult::InvalidControl},
        {"the absent marker", 0xFFFFFFFF, 1, 0, {1}, MixerResult::InvalidControl},
    };
    for (const auto& c : cases)
        EXPECT_EQ(set(c.control, c.channels, c.items, c.values), c.expected) << c.name;
    EXPECT_EQ(model.saveState(), before);
    // A refused request must not mark the state as needing to be saved either.
    EXPECT_FALSE(model.takeDirty());

    // Reading follows the same channel rule as writing, and a switch has no item texts to list.
    EXPECT_EQ(model.values(0, surround, 2, 0).result, MixerResult::InvalidParam);
    EXPECT_EQ(model.listTexts(0, surround, 1, 0).result, MixerResult::InvalidParam);
}

TEST_F(MixerValues, OnlyRealChangesCount)
{
    // Writing back the value just read succeeds but is no change, so it neither reports one nor
    // leaves the model dirty.
    const auto current = get(surround, 1);
    ASSERT_EQ(set(surround, 1, 0, current), MixerResult::Success);
    EXPECT_FALSE(lastChanged);
    EXPECT_FALSE(model.takeDirty());
    // The switch holds 0 or 1, so one minus its value is the other setting, whatever the machine
    // description starts it with.
    ASSERT_EQ(set(surround, 1, 0, {1 - current[0]}), MixerResult::Success);
    EXPECT_TRUE(lastChanged);
    EXPECT_TRUE(model.takeDirty());
}

TEST_F(MixerValues, StateRoundTripAndRefusal)
{
    ASSERT_EQ(set(surround, 1, 0, {1}), MixerResult::Success);
    ASSERT_EQ(set(masterVolume, 2, 0, {7, 9}), MixerResult::Success);
    const auto saved = model.saveState();

    MachineMixer restored("default");
    // Loading into a second model of the same machine and saving again must give the same
    // document, so nothing is lost on the way.
    ASSERT_TRUE(restored.model.loadState(saved));
    EXPECT_EQ(restored.model.saveState(), saved);

    // Gives each case its own copy of the good state with a single change, so the change is the
    // reason for the refusal.
    auto damaged = [&](auto change) {
        auto state = saved;
        change(state);
        return state;
    };
    // The cases are another product's state, a switch value above 1, one value for a two-channel
    // control, a missing control, one device too many and an unknown key. A state must match the
    // mixer exactly; missing entries are not filled in.
    const nlohmann::json bad[] = {
        damaged([](auto& s) { s["devices"][0]["productName"] = "Other"; }),
        damaged([&](auto& s) { s["devices"][0]["values"][std::to_string(surround)] = {2}; }),
        damaged([&](auto& s) { s["devices"][0]["values"][std::to_string(masterVolume)] = {1}; }),
        damaged([](auto& s) { s["devices"][0]["values"].erase("1"); }),
        damaged([](auto& s) { s["devices"].push_back(nullptr); }),
        damaged([](auto& s) { s["extra"] = 1; }),
    };
    // One model takes all the bad states in turn. Loading must be all or nothing, since a part
    // applied from one case would differ from the untouched state.
    MachineMixer fresh("default");
    const auto untouched = fresh.model.saveState();
    for (const auto& state : bad) {
        EXPECT_FALSE(fresh.model.loadState(state)) << state.dump();
        EXPECT_EQ(fresh.model.saveState(), untouched);
    }
}

} // namespace

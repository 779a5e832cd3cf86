// One card state: the mixer's effect lines show the driver's effect properties. A property write
// shows on the lines and is heard by mixer listeners, a write on the lines is the property write
// that means the same (and never a request of its own in the log), and a restart keeps the one
// state, also over a state file that still holds lines of their own.

#include <poll.h>

#include <fstream>

#include "platform/effect_lines.h"
#include "platform/mixer.h"
#include "sim/effect_views.h"
#include "transport_support.h"

namespace {

using namespace transporttest;
using platform::MixerResult;
using Values = std::vector<std::uint32_t>;
namespace ct = platform::control_type;
namespace el = platform::effect_lines;

// Property ids count within their own set: the environment belongs to kSetEaxListener, the other
// two to kSetKaraoke. The same number in another set is another property, as with id 0 of
// kSetEaxOption.
constexpr std::uint32_t kListenerEnvironment = 11;
constexpr std::uint32_t kVoiceCancel = 0;
constexpr std::uint32_t kPitchShift = 1;

// The environment presets the tests write. On the selector Generic, Concert Hall and Stone
// Corridor count as hall, Padded Cell and Room as pub, Arena and Mountains as stadium.
constexpr std::int32_t kGeneric = 0, kPaddedCell = 1, kRoom = 2, kConcertHall = 7, kArena = 9,
                       kStoneCorridor = 13, kMountains = 17;

// The controls the card's effect state shows on, found as the player finds them: by the lines'
// shapes and the controls' types.
struct EffectLines {
    // Zero means not found; findEffectLines() expects every id to be something else.
    std::uint32_t selector = 0;
    std::uint32_t mute = 0;
    std::uint32_t voice = 0;
    std::uint32_t key = 0;
    std::uint32_t surround = 0; // an ordinary switch, for comparison
};

// Walks the destinations from 0 until one is refused, so their number need not be known. Ids are
// collected from whichever lines match, and a missing one fails the test at the end instead of
// stopping the search.
EffectLines findEffectLines(platform::MixerHandle& handle)
{
    EffectLines found;
    for (std::uint32_t d = 0;; ++d) {
        auto line = handle.lineByDestination(d);
        if (!line)
            break;
        const auto& l = line.value;
        // The line is recognised by its numbers of connections and controls, not by its name or
        // place.
        if (el::kEffectLine.fits(l.connections, l.controls)) {
            found.selector = handle.controlByType(l.lineId, ct::kMux).value.controlId;
            found.mute = handle.controlByType(l.lineId, ct::kMute).value.controlId;
        }
        if (el::kKaraokeLine.fits(l.connections, l.controls)) {
            found.voice = handle.controlByType(l.lineId, ct::kOnOff).value.controlId;
            // The key fader is not on the karaoke line itself but is the first control of that
            // line's first source. at(0) throws if the source has no controls.
            auto key = handle.lineBySource(l.destination, 0);
            found.key = handle.lineControls(key.value.lineId).value.at(0).controlId;
        }
        if (l.componentType == platform::component::kDstSpeakers) {
            for (std::uint32_t s = 0; s < l.connections; ++s) {
                auto source = handle.lineBySource(d, s);
                if (source && source.value.shortName == "Surround")
                    found.surround = handle.controlByType(source.value.lineId, ct::kOnOff).value.controlId;
            }
        }
    }
    EXPECT_TRUE(found.selector && found.mute && found.voice && found.key && found.surround);
    return found;
}

// Keeps the ids of changed controls in the order they arrive, repeats included, so a test can
// check both how often and in which order a change was heard. The new value is not kept; tests
// read it with get().
struct Recorder final : platform::MixerNotificationSink {
    void mixerControlChanged(const platform::MixerControlChange& change) override
    {
        heard.push_back(change.controlId);
    }
    void mixerDriverLost() override {}
    void mixerDriverBack() override {}
    std::vector<std::uint32_t> heard;
};

// The default machine's driver with a mixer client on it and a property client beside it.
class CardState : public ::testing::Test {
protected:
    void SetUp() override { connect(); }

    // The server comes first, since the mixers are opened on its runtime directory. Only the
    // watcher has the recorder as its sink; reads and writes go through the other handle. Control
    // ids are looked up again after each start, and only once both handles are known to be open.
    void connect()
    {
        running = std::make_unique<RunningServer>();
        mixers = platform::makeRuntimeDirMixers(testsupport::sandbox().runtime);
        handle = mixers->open(0, nullptr).value;
        watcher = mixers->open(0, &recorder).value;
        ASSERT_TRUE(handle && watcher);
        lines = findEffectLines(*handle);
    }
    // Drops the mixer handles before the server they talk to, then builds all of it anew. The
    // property client is not replaced: the same one asks the new server.
    void restart()
    {
        watcher.reset();
        handle.reset();
        running.reset();
        connect();
    }

    Values get(std::uint32_t control)
    {
        // The selector carries one value for each of its three items, such as {0, 1, 0} for the
        // middle one. The other controls hold a single value and are asked with 0 items.
        const std::uint32_t items = control == lines.selector ? 3 : 0;
        auto v = handle->values(control, 1, items);
        EXPECT_TRUE(v) << platform::toString(v.result);
        return v.value;
    }
    MixerResult set(std::uint32_t control, const Values& values)
    {
        return handle->setValues(control, 1, control == lines.selector ? 3 : 0, values);
    }
    std::optional<std::int32_t> property(const platform::Guid& set, std::uint32_t id)
    {
        return client.read32(set, id);
    }

    // Every control change the watcher heard up to a final change of the ordinary switch, which
    // marks the end (events arrive in order).
    std::vector<std::uint32_t> heardUntilMarker()
    {
        // The marker must be a real change, as writing a value that is already there is not heard.
        // Flipping turns 0 into 1 and 1 into 0, so it works on every call.
        const Values flipped{1 - get(lines.surround)[0]};
        EXPECT_EQ(set(lines.surround, flipped), MixerResult::Success);
        // One dispatch may bring several events or not yet the marker, so this goes on until the
        // marker is the last one heard.
        while (recorder.heard.empty() || recorder.heard.back() != lines.surround) {
            pollfd p{watcher->notificationFd(), POLLIN, 0};
            // Anything but one ready descriptor, so a timeout after five seconds as well as an
            // error, ends the wait with a failure and not with a hang.
            if (::poll(&p, 1, 5000) != 1) {
                ADD_FAILURE() << "the marker never arrived";
                break;
            }
            watcher->dispatchNotifications();
        }
        // Takes the events out and leaves the recorder empty, so the next call reports only what
        // happened after this one. The marker itself is then removed from the result.
        auto heard = std::exchange(recorder.heard, {});
        if (!heard.empty())
            heard.pop_back();
        return heard;
    }

    // Members are destroyed from last to first, so keep this order: the watcher goes before the
    // recorder it reports to, and the handles go before the mixers and the server.
    std::unique_ptr<RunningServer> running;
    std::unique_ptr<platform::Mixers> mixers;
    Recorder recorder;
    std::unique_ptr<platform::MixerHandle> handle;
    std::unique_ptr<platform::MixerHandle> watcher;
    EffectLines lines;
    Client client;
};

TEST_F(CardState, PropertyWritesShowOnTheLinesAndAreHeard)
{
    struct Case {
        const char* what;
        const platform::Guid& set;
        std::uint32_t id;
        std::int32_t value;
        // A pointer to the member, because the table names a control whose id is only known once
        // connect() has looked it up.
        std::uint32_t EffectLines::*control;
        Values shown;
        bool heard; // the value shown changed
    };
    // The order of the cases matters, since each starts from the state the one before left. Room
    // after Concert Hall moves the selector from {1, 0, 0} to {0, 1, 0} and is heard; Padded Cell
    // after Room is a new preset but still a pub, so the line stays silent. The mute switch is the
    // reverse of the EAX switch: EAX 1 shows as mute 0.
    const Case cases[] = {
        {"EAX on", sim::kSetEaxOption, 0, 1, &EffectLines::mute, {0}, true},
        {"EAX on again", sim::kSetEaxOption, 0, 1, &EffectLines::mute, {0}, false},
        {"EAX off", sim::kSetEaxOption, 0, 0, &EffectLines::mute, {1}, true},
        {"Concert Hall",
         sim::kSetEaxListener,
         kListenerEnvironment,
         kConcertHall,
         &EffectLines::selector,
         {1, 0, 0},
         false}, // Generic before it: also a hall
        {"Room", sim::kSetEaxListener, kListenerEnvironment, kRoom, &EffectLines::selector, {0, 1, 0}, true},
        {"Padded Cell",
         sim::kSetEaxListener,
         kListenerEnvironment,
         kPaddedCell,
         &EffectLines::selector,
         {0, 1, 0},
         false},
        {"Arena",
         sim::kSetEaxListener,
         kListenerEnvironment,
         kArena,
         &EffectLines::selector,
         {0, 0, 1},
         true},
        {"Mountains",
         sim::kSetEaxListener,
         kListenerEnvironment,
         kMountains,
         &EffectLines::selector,
         {0, 0, 1},
         false},
        {"Generic",
         sim::kSetEaxListener,
         kListenerEnvironment,
         kGeneric,
         &EffectLines::selector,
         {1, 0, 0},
         true},
        {"voice on", sim::kSetKaraoke, kVoiceCancel, 1, &EffectLines::voice, {1}, true},
        {"voice off", sim::kSetKaraoke, kVoiceCancel, 0, &EffectLines::voice, {0}, true},
        {"key +2", sim::kSetKaraoke, kPitchShift, 2, &EffectLines::key, {49344}, true},
        {"key -4", sim::kSetKaraoke, kPitchShift, -4, &EffectLines::key, {0}, true},
        {"key +4", sim::kSetKaraoke, kPitchShift, 4, &EffectLines::key, {65535}, true},
        {"key +4 again", sim::kSetKaraoke, kPitchShift, 4, &EffectLines::key, {65535}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(client.write32(c.set, c.id, c.value), platform::kStatusSuccess);
        EXPECT_EQ(get(lines.*c.control), c.shown);
        // Compares the whole list, so a second event for the same write or one from another line
        // fails the case too.
        EXPECT_EQ(heardUntilMarker(),
                  c.heard ? std::vector<std::uint32_t>{lines.*c.control} : std::vector<std::uint32_t>{});
    }

    // Another program's write through the control channel is heard the same way.
    ASSERT_TRUE(running->server.control({{"op", "set-property"},
                                         {"set", sim::kSetKaraoke.toString()},
                                         {"id", kVoiceCancel},
                                         {"value", 1}})["ok"]);
    // The last voice case left the switch at 0, so this write is a change and must be heard.
    EXPECT_EQ(heardUntilMarker(), std::vector<std::uint32_t>{lines.voice});
    EXPECT_EQ(running->server.control({{"op", "mixer-get"}, {"control", lines.voice}})["values"],
              nlohmann::json::array({1}));
}

TEST_F(CardState, LineWritesAreThePropertyWritesThatMeanTheSame)
{
    // What is written and what is shown are kept apart because they may differ: the driver answers
    // with the position that belongs to the property, not with the number it was sent.
    struct Case {
        const char* what;
        std::uint32_t EffectLines::*control;
        Values written;
        const platform::Guid& set;
        std::uint32_t id;
        std::int32_t property;
        Values shown;
    };
    // These cases build on each other as well. {0, 0, 0} leaves Room only because the pub case
    // before it chose Room, and hall loads Concert Hall because the environment before it was
    // Arena, which is no hall.
    const Case cases[] = {
        {"unmuted", &EffectLines::mute, {0}, sim::kSetEaxOption, 0, 1, {0}},
        {"stadium",
         &EffectLines::selector,
         {0, 0, 1},
         sim::kSetEaxListener,
         kListenerEnvironment,
         kArena,
         {0, 0, 1}},
        {"pub",
         &EffectLines::selector,
         {0, 1, 0},
         sim::kSetEaxListener,
         kListenerEnvironment,
         kRoom,
         {0, 1, 0}},
        // Nothing selected leaves the environment; with several, the last one counts.
        {"nothing",
         &EffectLines::selector,
         {0, 0, 0},
         sim::kSetEaxListener,
         kListenerEnvironment,
         kRoom,
         {0, 1, 0}},
        {"hall and stadium",
         &EffectLines::selector,
         {1, 0, 1},
         sim::kSetEaxListener,
         kListenerEnvironment,
         kArena,
         {0, 0, 1}},
        {"hall",
         &EffectLines::selector,
         {1, 0, 0},
         sim::kSetEaxListener,
         kListenerEnvironment,
         kConcertHall,
         {1, 0, 0}},
        {"muted", &EffectLines::mute, {1}, sim::kSetEaxOption, 0, 0, {1}},
        {"voice on", &EffectLines::voice, {1}, sim::kSetKaraoke, kVoiceCancel, 1, {1}},
        // Fader values between two positions land on the nearer key and show as its position.
        {"key at +2", &EffectLines::key, {49344}, sim::kSetKaraoke, kPitchShift, 2, {49344}},
        {"key near +2", &EffectLines::key, {44719}, sim::kSetKaraoke, kPitchShift, 2, {49344}},
        {"key just under 0", &EffectLines::key, {29041}, sim::kSetKaraoke, kPitchShift, -1, {25186}},
        {"key at the bottom", &EffectLines::key, {0}, sim::kSetKaraoke, kPitchShift, -4, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the log so that only this case's mixer write could have left an entry.
        running->server.clearRequestLog();
        ASSERT_EQ(set(lines.*c.control, c.written), MixerResult::Success);
        // Has to be checked before property() below, which goes through the property client
        // itself.
        EXPECT_TRUE(running->server.requestLog().empty()) << "a mixer write is no property request";
        EXPECT_EQ(property(c.set, c.id), c.property);
        // For a key between two positions this shows the snapping: 44719 is written, becomes key
        // +2 and reads back as 49344; 29041 becomes -1 and reads back as 25186.
        EXPECT_EQ(get(lines.*c.control), c.shown);
    }
}

TEST_F(CardState, AHallChosenOnTheMixerKeepsAPresetThatIsAlreadyAHall)
{
    ASSERT_EQ(client.write32(sim::kSetEaxListener, kListenerEnvironment, kStoneCorridor),
              platform::kStatusSuccess);
    // Stone Corridor already shows as a hall, so choosing hall must not replace preset 13 with
    // Concert Hall, 7, as it does when the environment was a stadium.
    ASSERT_EQ(set(lines.selector, {1, 0, 0}), MixerResult::Success);
    EXPECT_EQ(property(sim::kSetEaxListener, kListenerEnvironment), kStoneCorridor);
    // A write that changes nothing is not heard either.
    EXPECT_TRUE(heardUntilMarker().empty());
}

TEST_F(CardState, AWriteOnALineIsHeardOnce)
{
    // Three writes but two events: the second 65535 finds the key already at the top and changes
    // nothing.
    ASSERT_EQ(set(lines.voice, {1}), MixerResult::Success);
    ASSERT_EQ(set(lines.key, {65535}), MixerResult::Success);
    ASSERT_EQ(set(lines.key, {65535}), MixerResult::Success);
    EXPECT_EQ(heardUntilMarker(), (std::vector<std::uint32_t>{lines.voice, lines.key}));
}

TEST_F(CardState, ARestartKeepsTheOneState)
{
    ASSERT_EQ(client.write32(sim::kSetKaraoke, kVoiceCancel, 1), platform::kStatusSuccess);
    // One value is set as a property and the other on its line, and after the restart each is read
    // from the opposite side. Both only fit if a single state was saved.
    ASSERT_EQ(set(lines.key, {49344}), MixerResult::Success);
    running->server.control({{"op", "save-status"}});
    restart();
    EXPECT_TRUE(running->warnings.empty());
    EXPECT_EQ(get(lines.voice), Values{1});
    EXPECT_EQ(property(sim::kSetKaraoke, kPitchShift), 2);
}

TEST_F(CardState, LinesSavedApartFromThePropertiesGiveWayToThem)
{
    // The driver holds Arena switched on, voice cancellation and key +2; a state file written
    // when the lines were kept on their own says otherwise for every line.
    ASSERT_EQ(client.write32(sim::kSetEaxOption, 0, 1), platform::kStatusSuccess);
    ASSERT_EQ(client.write32(sim::kSetEaxListener, kListenerEnvironment, kArena), platform::kStatusSuccess);
    ASSERT_EQ(client.write32(sim::kSetKaraoke, kVoiceCancel, 1), platform::kStatusSuccess);
    ASSERT_EQ(client.write32(sim::kSetKaraoke, kPitchShift, 2), platform::kStatusSuccess);
    running->server.control({{"op", "save-status"}});
    // Taken down by hand and not with restart(), because the file has to be edited between the end
    // of the old server and the start of the new one.
    watcher.reset();
    handle.reset();
    running.reset();

    auto state = nlohmann::json::parse(std::ifstream(stateFile()));
    // The saved values of the first mixer device, keyed by control id as text. The ids are still
    // those found before the shutdown; connect() looks them up again later.
    auto& values = state["mixers"]["devices"][0]["values"];
    // Each value contradicts its property: pub against Arena, muted against EAX on, voice 0
    // against 1, and 32896 against the 49344 of key +2. A line that won over its property would
    // show up below.
    values[std::to_string(lines.selector)] = {0, 1, 0};
    values[std::to_string(lines.mute)] = {1};
    values[std::to_string(lines.voice)] = {0};
    values[std::to_string(lines.key)] = {32896};
    std::ofstream(stateFile()) << state.dump();

    connect();
    // The message is only built when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(running->warnings.empty()) << running->warnings.front();
    EXPECT_EQ(get(lines.selector), (Values{0, 0, 1}));
    EXPECT_EQ(get(lines.mute), Values{0});
    EXPECT_EQ(get(lines.voice), Values{1});
    EXPECT_EQ(get(lines.key), Values{49344});
    // The properties are read as well as the lines, since lines and properties could also agree on
    // the wrong values taken from the file.
    EXPECT_EQ(property(sim::kSetKaraoke, kVoiceCancel), 1);
    EXPECT_EQ(property(sim::kSetKaraoke, kPitchShift), 2);
    EXPECT_EQ(property(sim::kSetEaxOption, 0), 1);
    EXPECT_EQ(property(sim::kSetEaxListener, kListenerEnvironment), kArena);
}

TEST(EffectViews, EveryPresetCountsAsOneModeAndEachModeLoadsOneOfItsOwn)
{
    // Covers presets 0 to 25. The bounds check relies on the mode constants running from hall up
    // to stadium.
    for (std::uint32_t preset = 0; preset < 26; ++preset) {
        const int mode = sim::environmentModeOf(preset);
        EXPECT_GE(mode, el::kEnvironmentHall) << preset;
        EXPECT_LE(mode, el::kEnvironmentStadium) << preset;
    }
    // The way there and back: the preset a mode loads must count as that same mode, or choosing a
    // mode on the mixer would show another one afterwards. Hall, for instance, loads Concert Hall,
    // which counts as a hall.
    for (int mode : {el::kEnvironmentHall, el::kEnvironmentPub, el::kEnvironmentStadium})
        EXPECT_EQ(sim::environmentModeOf(sim::presetForEnvironmentMode(mode)), mode) << mode;
}

} // namespace

// The mixer through the platform client and the driver server: which devices count as mixers,
// requests and replies, control-change events to every subscribed handle, clients that go away
// or stop reading, the driver going away and coming back, saved values, and frames a good client
// never sends.

#include <poll.h>

#include <fstream>

#include "platform/mixer.h"
#include "platform/mixer_protocol.h"
#include "transport_support.h"

namespace {

using namespace transporttest;
using platform::MixerResult;
namespace mw = platform::mixer_wire;
namespace ct = platform::control_type;

// Drives a simulated driver server held by the test and the client library that programs use to
// reach it, both meeting in the sandbox's runtime directory. The usual path is a write through one
// handle, an event from the driver to the handles opened with a sink, a wait on notificationFd,
// and dispatchNotifications, which calls the sink. Raw sockets replace the client library where a
// test needs frames that it would not send. Sinks are passed to a handle by address, so the
// Recorders are declared before the handles that use them and outlive them. Values and events
// build up within a test, so later steps count on earlier ones.
std::unique_ptr<platform::Mixers> clientMixers()
{
    return platform::makeRuntimeDirMixers(testsupport::sandbox().runtime);
}

// Keeps events in the order they were delivered. There is no lock, because the tests read these
// fields on the thread that calls dispatchNotifications.
struct Recorder final : platform::MixerNotificationSink {
    void mixerControlChanged(const platform::MixerControlChange& change) override
    {
        changes.push_back(change);
    }
    void mixerDriverLost() override { ++lost; }
    void mixerDriverBack() override { ++back; }
    std::vector<platform::MixerControlChange> changes;
    int lost = 0;
    int back = 0;
};

// Waits (poll with a deadline, no sleeping) until `fd` is readable.
bool readable(int fd, int timeoutMs = 5000)
{
    pollfd p{fd, POLLIN, 0};
    // A timeout (0) and a failed poll (-1) both come out as false. A closed peer counts as
    // readable, since poll reports a hang-up even though only POLLIN was asked for; the tests of a
    // lost driver need that. A descriptor of -1, as a handle without a sink has, is ignored by
    // poll and simply runs into the timeout.
    return ::poll(&p, 1, timeoutMs) == 1;
}

// Dispatches until `count` events have arrived or the deadline passes.
void collect(platform::MixerHandle& handle, Recorder& sink, std::size_t count)
{
    // The limit of 5000 ms holds for each wait and starts again after every dispatch. The loop
    // gives up silently, so callers check the size themselves. One dispatch may deliver several
    // events, and nothing is dispatched when enough are already recorded.
    while (sink.changes.size() < count && readable(handle.notificationFd()))
        handle.dispatchNotifications();
}

// Finds a switch by walking the source lines that feed a destination and comparing short names. A
// destination that cannot be found ends the loop before its first round and is reported like a
// missing name.
std::uint32_t switchOf(platform::MixerHandle& handle, std::uint32_t destinationType,
                       std::string_view shortName)
{
    auto destination = handle.lineByComponentType(destinationType);
    for (std::uint32_t s = 0; destination && s < destination.value.connections; ++s) {
        auto source = handle.lineBySource(destination.value.destination, s);
        if (source && source.value.shortName == shortName)
            return handle.controlByType(source.value.lineId, ct::kOnOff).value.controlId;
    }
    // ADD_FAILURE marks the test as failed but does not leave it, so the caller goes on with
    // control id 0.
    ADD_FAILURE() << "no switch " << shortName;
    return 0;
}

std::uint32_t surroundOf(platform::MixerHandle& handle)
{
    return switchOf(handle, platform::component::kDstSpeakers, "Surround");
}

std::unique_ptr<platform::MixerHandle> open(platform::Mixers& mixers,
                                            platform::MixerNotificationSink* sink = nullptr)
{
    auto opened = mixers.open(0, sink);
    // An ASSERT cannot stand in a function that returns a value, so a failed open is only recorded
    // here. Callers that must not go on without a handle assert on the returned pointer.
    EXPECT_TRUE(opened) << platform::toString(opened.result);
    return std::move(opened.value);
}

TEST(MixerDevices, EveryPublishedDeviceWithAMixerCountsInOrder)
{
    // The expected names are in device order. The odd ones show that a product name does not
    // decide whether a device counts: a longer word, the word in second place and mixed case are
    // all listed.
    const struct {
        const char* machine;
        std::vector<std::string> products;
    } cases[] = {
        {"default", {"OSTREL AC97 Audio"}},
        {"mixer-none", {}},
        {"mixer-first-word", {"OSTRELX Audio", "Audio OSTREL Device", "oStReL AC97 Audio"}},
        {"mixer-two-ostrel", {"OSTREL", "OSTREL AC97 Audio"}},
    };
    for (const auto& c : cases) {
        // Lives for one round, so each server is gone before the next machine is served from the
        // same runtime directory.
        RunningServer running(c.machine);
        auto mixers = clientMixers();
        // Has to stop the test on a mismatch, because the loop below uses the expected size to
        // index devices.
        ASSERT_EQ(mixers->deviceCount(), c.products.size()) << c.machine;
        for (std::uint32_t i = 0; i < c.products.size(); ++i) {
            auto id = mixers->deviceId(i);
            ASSERT_TRUE(id);
            EXPECT_EQ(mixers->capabilities(id.value).value.productName, c.products[i]) << c.machine;
        }
        // The first index past the end: 2 for the machine with two mixers, and 0 for the one with
        // none, where even the first device must be refused.
        const auto beyond = static_cast<std::uint32_t>(c.products.size());
        EXPECT_EQ(mixers->deviceId(beyond).result, MixerResult::BadDeviceId);
        EXPECT_EQ(mixers->capabilities(beyond).result, MixerResult::BadDeviceId);
        EXPECT_EQ(mixers->open(beyond, nullptr).result, MixerResult::BadDeviceId);
        running.server.stop();
        // The same Mixers object answered with the full count before, so the count has to follow
        // the driver and not be remembered from the first call.
        EXPECT_EQ(mixers->deviceCount(), 0u) << "a stopped driver's mixers are gone";
    }
}

TEST(MixerDevices, RequestsThroughAHandle)
{
    RunningServer running;
    auto mixers = clientMixers();
    auto handle = open(*mixers);
    ASSERT_TRUE(handle);
    auto recording = handle->lineByComponentType(platform::component::kDstWaveIn);
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording.value.shortName, "Recording");
    EXPECT_GE(recording.value.connections, 9u);
    auto byId = handle->lineById(recording.value.lineId);
    EXPECT_EQ(byId.value.name, recording.value.name);
    auto controls = handle->lineControls(recording.value.lineId);
    ASSERT_TRUE(controls);
    EXPECT_EQ(controls.value.size(), recording.value.controls);

    const std::uint32_t surround = surroundOf(*handle);
    const std::uint32_t on[] = {1};
    ASSERT_EQ(handle->setValues(surround, 1, 0, on), MixerResult::Success);
    EXPECT_EQ(handle->values(surround, 1, 0).value, std::vector<std::uint32_t>{1});
    // Asks the driver over its control channel, past the handle, so a value merely remembered by
    // the client would not pass.
    auto seen = running.server.control({{"op", "mixer-get"}, {"control", surround}});
    EXPECT_EQ(seen["values"], nlohmann::json::array({1})) << "the driver holds the value";

    // A switch takes 0 or 1, so 2 is the smallest value that must be refused. The three bad
    // requests here each have their own result: a bad value, an unknown control and a source index
    // past the line's connections.
    const std::uint32_t tooHigh[] = {2};
    EXPECT_EQ(handle->setValues(surround, 1, 0, tooHigh), MixerResult::InvalidValue);
    EXPECT_EQ(handle->values(0xFFFFFFFF, 1, 0).result, MixerResult::InvalidControl);
    EXPECT_EQ(handle->lineBySource(recording.value.destination, 99).result, MixerResult::InvalidLine);
}

TEST(MixerNotifications, EverySubscribedHandleHearsOfEveryChange)
{
    RunningServer running;
    auto mixers = clientMixers();
    Recorder first, second;
    auto setter = open(*mixers);
    auto watcher1 = open(*mixers, &first);
    auto watcher2 = open(*mixers, &second);
    ASSERT_TRUE(setter && watcher1 && watcher2);
    // A handle opened without a sink has nothing to wait for and says so with -1.
    EXPECT_EQ(setter->notificationFd(), -1);
    EXPECT_NE(watcher1->id(), watcher2->id());

    const std::uint32_t surround = surroundOf(*setter);
    const std::uint32_t spdif = switchOf(*setter, platform::component::kDstWaveIn, "SPDIF");
    const std::uint32_t on[] = {1};
    // The three writes must give two events, because the second repeats the value 1. This relies
    // on neither switch being at 1 when the test starts; otherwise the first write would be silent
    // too.
    ASSERT_EQ(setter->setValues(surround, 1, 0, on), MixerResult::Success);
    ASSERT_EQ(setter->setValues(surround, 1, 0, on), MixerResult::Success); // unchanged: no event
    ASSERT_EQ(watcher1->setValues(spdif, 1, 0, on), MixerResult::Success);  // the watcher hears itself too

    // Each write was answered before the next was made, so both watchers must see the switches in
    // that order although two different handles made the changes.
    collect(*watcher1, first, 2);
    collect(*watcher2, second, 2);
    ASSERT_EQ(first.changes.size(), 2u);
    ASSERT_EQ(second.changes.size(), 2u);
    EXPECT_EQ(first.changes[0].handle, watcher1->id());
    EXPECT_EQ(first.changes[0].controlId, surround);
    EXPECT_EQ(first.changes[1].controlId, spdif);
    EXPECT_EQ(second.changes[0].handle, watcher2->id());
    EXPECT_EQ(second.changes[1].controlId, spdif);

    // A change from outside (another program, through the control channel) is heard as well.
    ASSERT_TRUE(running.server.control({{"op", "mixer-set"}, {"control", surround}, {"value", 0}})["ok"]);
    // Recorded events add up, so the count to wait for is 3: the two from before and this one.
    collect(*watcher2, second, 3);
    ASSERT_EQ(second.changes.size(), 3u);
    EXPECT_EQ(second.changes[2].controlId, surround);
}

// A change's event is sent before the reply to whoever made it: once setValues returns, every
// watcher has its event waiting, the watcher that made the change included.
TEST(MixerNotifications, TheEventIsWaitingWhenTheChangeIsAnswered)
{
    RunningServer running;
    auto mixers = clientMixers();
    Recorder heard;
    auto other = open(*mixers);
    auto watcher = open(*mixers, &heard);
    ASSERT_TRUE(other && watcher);
    const std::uint32_t surround = surroundOf(*other);
    struct Case {
        const char* name;
        // Points into a handle that the test owns; the cases only borrow it.
        platform::MixerHandle* setter;
    };
    const Case cases[] = {{"another handle", other.get()}, {"the watcher itself", watcher.get()}};
    std::uint32_t value = 0;
    for (const Case& c : cases) {
        // Flips 0 to 1 and then 1 to 0, so both writes are real changes. Writing the same value
        // twice would give no event in the second round.
        const std::uint32_t flipped[] = {value ^= 1};
        ASSERT_EQ(c.setter->setValues(surround, 1, 0, flipped), MixerResult::Success) << c.name;
        // A timeout of 0 looks without waiting, so an event that came only after the reply would
        // be missed and fail the test.
        EXPECT_TRUE(readable(watcher->notificationFd(), 0)) << c.name << ": the event was not there yet";
        // Takes this round's event off the stream. If it stayed there, the next round would find
        // the descriptor readable whatever the driver did.
        collect(*watcher, heard, heard.changes.size() + 1);
    }
    EXPECT_EQ(heard.changes.size(), 2u);
}

TEST(MixerNotifications, ClientsThatLeaveOrStopReadingDoNotDisturbOthers)
{
    RunningServer running;
    auto mixers = clientMixers();
    Recorder kept, gone, stalled;
    auto setter = open(*mixers);
    auto keptHandle = open(*mixers, &kept);
    auto goneHandle = open(*mixers, &gone);
    auto stalledHandle = open(*mixers, &stalled); // never dispatched
    // Closed before the first change, so its sink must stay empty while the driver goes on serving
    // the rest.
    goneHandle.reset();

    const std::uint32_t surround = surroundOf(*setter);
    // Enough changes to overflow what the driver keeps for a client that does not read, even
    // after the kernel's socket buffer has taken its share.
    const std::size_t changes = 3 * 64 * 1024 / mw::kEventSize;
    for (std::size_t i = 0; i < changes; ++i) {
        // Writes 1 for even rounds and 0 for odd ones, so no write repeats the value before it and
        // the number of events equals the number of writes.
        const std::uint32_t value[] = {static_cast<std::uint32_t>(i % 2 == 0)};
        ASSERT_EQ(setter->setValues(surround, 1, 0, value), MixerResult::Success) << i;
        // Reads along every 256 writes so that this client does not fall behind and get dropped
        // like the stalled one. At least one event is waiting each time, even at round 0, because
        // the event goes out before the reply to the write.
        if (i % 256 == 0)
            keptHandle->dispatchNotifications();
    }
    collect(*keptHandle, kept, changes);
    EXPECT_EQ(kept.changes.size(), changes);
    EXPECT_TRUE(gone.changes.empty());

    // The stalled client was dropped: it gets what was sent before and then its stream ends.
    while (readable(stalledHandle->notificationFd(), 0))
        stalledHandle->dispatchNotifications();
    // The loop above can end only if dispatching the end of the stream also quiets the descriptor,
    // since a socket whose peer has closed would poll as readable for ever.
    EXPECT_LT(stalled.changes.size(), changes);
    EXPECT_FALSE(readable(stalledHandle->notificationFd(), 0)) << "an ended stream must not keep waking";
    EXPECT_TRUE(setter->values(surround, 1, 0)) << "the driver still serves";
}

TEST(MixerNotifications, ASinkMayCloseItsOwnHandle)
{
    RunningServer running;
    auto mixers = clientMixers();
    std::unique_ptr<platform::MixerHandle> watcher;
    struct Closer final : platform::MixerNotificationSink {
        // Points at the test's own unique_ptr, so the reset in the callback destroys the handle
        // while its dispatchNotifications is still running.
        std::unique_ptr<platform::MixerHandle>* handle;
        int calls = 0;
        void mixerControlChanged(const platform::MixerControlChange&) override
        {
            ++calls;
            handle->reset();
        }
    } closer;
    // Set before the handle is opened, so the callback cannot run with an unset pointer.
    closer.handle = &watcher;
    watcher = open(*mixers, &closer);
    auto setter = open(*mixers);
    const std::uint32_t surround = surroundOf(*setter);
    // Two changes are needed: with a single event waiting, one call would not show that
    // dispatching stops once the handle is gone.
    for (std::uint32_t v : {1u, 0u}) {
        const std::uint32_t value[] = {v};
        ASSERT_EQ(setter->setValues(surround, 1, 0, value), MixerResult::Success);
    }
    // Make sure both events are there before dispatching.
    ASSERT_TRUE(setter->values(surround, 1, 0));
    const int fd = watcher->notificationFd();
    ASSERT_TRUE(readable(fd));
    watcher->dispatchNotifications();
    // The second event was waiting as well; it must be given up together with the handle.
    EXPECT_EQ(closer.calls, 1);
    EXPECT_EQ(watcher, nullptr);
}

TEST(MixerDevices, TheDriverGoingAway)
{
    RunningServer running;
    auto mixers = clientMixers();
    Recorder sink;
    auto handle = open(*mixers, &sink);
    const std::uint32_t surround = surroundOf(*handle);
    // Takes the devices away but leaves the control channel up, which is how a later test can ask
    // for them back.
    ASSERT_TRUE(running.server.control({{"op", "unpublish"}})["ok"]);
    EXPECT_EQ(handle->values(surround, 1, 0).result, MixerResult::NoDriver);
    EXPECT_EQ(handle->lineByDestination(0).result, MixerResult::NoDriver);
    const int fd = handle->notificationFd();
    ASSERT_TRUE(readable(fd)) << "the end of the stream wakes the watcher once";
    handle->dispatchNotifications();
    // A program may have this number in its own poll set, so it must neither change nor be closed
    // when the stream behind it ends.
    EXPECT_EQ(handle->notificationFd(), fd) << "the number a watcher holds stays valid";
    EXPECT_FALSE(readable(fd, 0));
    EXPECT_EQ(mixers->deviceCount(), 0u);
}

TEST(MixerDevices, HandlesFollowTheDriverWhenItComesBack)
{
    RunningServer running;
    auto mixers = clientMixers();
    Recorder sink;
    auto watcher = open(*mixers, &sink);
    auto plain = open(*mixers);
    ASSERT_TRUE(watcher && plain);
    const std::uint32_t surround = surroundOf(*plain);
    const int fd = watcher->notificationFd();
    const std::uint32_t firstId = watcher->id();

    ASSERT_TRUE(running.server.control({{"op", "unpublish"}})["ok"]);
    ASSERT_TRUE(readable(fd));
    watcher->dispatchNotifications();
    EXPECT_EQ(sink.lost, 1);
    EXPECT_EQ(sink.back, 0);
    EXPECT_FALSE(readable(fd, 0)) << "nothing to wake for while the driver is away";
    EXPECT_EQ(watcher->values(surround, 1, 0).result, MixerResult::NoDriver);
    EXPECT_EQ(plain->values(surround, 1, 0).result, MixerResult::NoDriver);

    ASSERT_TRUE(running.server.control({{"op", "republish"}})["ok"]);
    ASSERT_TRUE(readable(fd)) << "the driver's return wakes the watcher";
    // The return may take more than one dispatch, so the loop runs until the sink has been told or
    // a wait times out.
    while (sink.back == 0 && readable(fd))
        watcher->dispatchNotifications();
    EXPECT_EQ(sink.back, 1);
    EXPECT_EQ(sink.lost, 1);
    EXPECT_EQ(watcher->notificationFd(), fd) << "the number a watcher holds stays valid";
    EXPECT_NE(watcher->id(), firstId) << "the driver opened the mixer anew";

    // Both handles speak to the driver again, and changes reach the watcher with its new id.
    const std::uint32_t on[] = {1};
    // This handle has no sink and is never dispatched, so its own request has to find the returned
    // driver. The control id looked up before the loss is used again and must still fit.
    ASSERT_EQ(plain->setValues(surround, 1, 0, on), MixerResult::Success);
    EXPECT_EQ(watcher->values(surround, 1, 0).value, std::vector<std::uint32_t>{1});
    collect(*watcher, sink, 1);
    ASSERT_EQ(sink.changes.size(), 1u);
    // Events carry the handle's current id, not the one it had before the driver went away.
    EXPECT_EQ(sink.changes[0].handle, watcher->id());
    EXPECT_EQ(sink.changes[0].controlId, surround);
}

TEST(MixerDevices, AnotherMixerInTheDriversPlaceIsNotTakenForIt)
{
    // Held by pointer so that the first server can be destroyed in the middle of the test, before
    // another takes its place.
    auto running = std::make_unique<RunningServer>();
    auto mixers = clientMixers();
    Recorder sink;
    auto watcher = open(*mixers, &sink);
    auto plain = open(*mixers);
    ASSERT_TRUE(watcher && plain);
    const int fd = watcher->notificationFd();

    running.reset();
    RunningServer other("mixer-no-match"); // its first mixer, at the same socket, has another name
    while (sink.lost == 0 && readable(fd))
        watcher->dispatchNotifications();
    EXPECT_EQ(sink.lost, 1);
    // Handles whatever wakes the new driver's arrival has caused so far; none of them may be
    // reported as the old driver's return.
    while (readable(fd, 0))
        watcher->dispatchNotifications();
    EXPECT_EQ(sink.back, 0);
    // A request must not slip through to the other mixer either, with or without a sink.
    EXPECT_EQ(watcher->lineByDestination(0).result, MixerResult::NoDriver);
    EXPECT_EQ(plain->lineByDestination(0).result, MixerResult::NoDriver);
}

TEST(MixerState, ValuesSurviveARestartAndStayApartFromTheSpeakerMask)
{
    // Kept outside the block because the id is used again after the restart, which must not
    // renumber the controls.
    std::uint32_t surround = 0;
    {
        RunningServer running;
        auto mixers = clientMixers();
        auto handle = open(*mixers);
        surround = surroundOf(*handle);
        const std::uint32_t on[] = {1};
        ASSERT_EQ(handle->setValues(surround, 1, 0, on), MixerResult::Success);
        Client client;
        // Written after the switch, to show that the mask does not overwrite it. After the restart
        // both are read back: 1 from the switch and 0x3 from the mask.
        ASSERT_EQ(client.write32(sim::kSetCodec, 1, 0x3), platform::kStatusSuccess); // speaker mask
        EXPECT_EQ(handle->values(surround, 1, 0).value, std::vector<std::uint32_t>{1});
    }
    RunningServer restarted;
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(restarted.warnings.empty()) << restarted.warnings.front();
    auto mixers = clientMixers();
    auto handle = open(*mixers);
    EXPECT_EQ(handle->values(surround, 1, 0).value, std::vector<std::uint32_t>{1});
    Client client;
    EXPECT_EQ(client.read32(sim::kSetCodec, 1), 0x3);
}

TEST(MixerState, ValuesThatDoNotFitAreIgnoredWithAWarning)
{
    {
        RunningServer running;
        auto mixers = clientMixers();
        auto handle = open(*mixers);
        const std::uint32_t on[] = {1};
        ASSERT_EQ(handle->setValues(surroundOf(*handle), 1, 0, on), MixerResult::Success);
    }
    // The block above has ended and its server with it, so the file is not being written while it
    // is edited here.
    auto state = nlohmann::json::parse(std::ifstream(stateFile()));
    state["mixers"]["devices"][0]["productName"] = "Another Card";
    // The temporary stream is closed at the end of this statement, so the new text is in the file
    // before the next server starts.
    std::ofstream(stateFile()) << state.dump();
    RunningServer restarted;
    ASSERT_EQ(restarted.warnings.size(), 1u);
    EXPECT_NE(restarted.warnings[0].find("mixer values"), std::string::npos);
    auto mixers = clientMixers();
    auto handle = open(*mixers);
    // The saved 1 belonged to a device of another name, so the switch is back at 0.
    EXPECT_EQ(handle->values(surroundOf(*handle), 1, 0).value, std::vector<std::uint32_t>{0});
}

// Raw frames: what a broken or hostile client might send.
struct RawMixer {
    // One connection for each object; a handle and an event stream therefore need two of them.
    RawSocket socket{deviceSocket()};

    // Sends the words as the request's input and offers a reply buffer of `capacity` bytes. The
    // result holds the status and the reply's bytes, or nothing if no reply came.
    std::optional<std::pair<std::uint32_t, std::vector<std::uint8_t>>>
    request(mw::Kind kind, std::vector<std::uint32_t> words, std::uint32_t capacity = 64)
    {
        mw::Writer w;
        for (auto v : words)
            w.u32(v);
        std::vector<std::uint8_t> output(capacity);
        socket.send(
            platform::wire::encodeRequest(static_cast<platform::wire::Kind>(kind), 0, w.bytes, output));
        return socket.reply(capacity);
    }
};

TEST(MixerFrames, RefusedRequestsKeepTheConnectionUsable)
{
    RunningServer running;
    RawMixer raw;
    auto status = [](const auto& reply) {
        // A missing reply becomes Error, which no check below expects, so a dropped connection
        // fails the test.
        return reply ? static_cast<MixerResult>(reply->first) : MixerResult::Error;
    };
    EXPECT_EQ(status(raw.request(mw::Kind::GetValues, {1, 1, 0})), MixerResult::InvalidHandle)
        << "not opened";
    ASSERT_EQ(status(raw.request(mw::Kind::Open, {})), MixerResult::Success);
    // The fourth word of SetValues is the number of values that follow: {1, 1, 0, 3, 1} announces
    // three and carries one.
    const struct {
        const char* name;
        mw::Kind kind;
        std::vector<std::uint32_t> words;
        std::uint32_t capacity;
    } cases[] = {
        {"second open", mw::Kind::Open, {}, 64},
        {"value count over the cap", mw::Kind::SetValues, {1, 1, 0, mw::kMaxValues + 1}, 64},
        {"value count beyond the bytes", mw::Kind::SetValues, {1, 1, 0, 3, 1}, 64},
        {"line by an unknown way", mw::Kind::LineInfo, {9, 0, 0}, 256},
        {"short line request", mw::Kind::LineInfo, {1}, 256},
        {"reply larger than the buffer offered", mw::Kind::LineControls, {0}, 8},
        {"subscribe on a handle connection", mw::Kind::Subscribe, {1}, 64},
    };
    // All cases share one connection, so a refusal that left bytes unread or closed the socket
    // would spoil those after it.
    for (const auto& c : cases)
        EXPECT_EQ(status(raw.request(c.kind, c.words, c.capacity)), MixerResult::InvalidParam) << c.name;
    EXPECT_EQ(status(raw.request(mw::Kind::LineInfo, {1, 0, 0}, 256)), MixerResult::Success)
        << "still served";

    RawMixer events;
    ASSERT_EQ(status(events.request(mw::Kind::Subscribe, {5})), MixerResult::Success);
    EXPECT_EQ(status(events.request(mw::Kind::Caps, {})), MixerResult::InvalidHandle)
        << "an event stream takes no requests";
}

} // namespace

namespace {

// A connection with a mixer open waits for its user between requests: the idle timeout that
// closes silent clients leaves it alone, while a silent plain connection goes.
TEST(MixerDevices, AnOpenMixerOutlivesTheIdleTimeout)
{
    sim::ServerOptions options;
    // Short, so that the wait for the silent connection to be closed stays brief.
    options.idleTimeout = std::chrono::milliseconds(50);
    sim::DriverServer server(modeltest::shippedMachine("default"), testsupport::sandbox().runtime, options);
    ASSERT_TRUE(server.start()) << server.error();
    auto mixers = clientMixers();
    Recorder sink;
    auto handle = open(*mixers, &sink);
    ASSERT_TRUE(handle);
    const std::uint32_t surround = surroundOf(*handle);

    // Connected after the mixer's last request, so closed no sooner than the mixer would be.
    RawSocket silent(deviceSocket());
    ASSERT_TRUE(silent.connected());
    EXPECT_TRUE(silent.closedByPeer());

    const std::uint32_t on[] = {1};
    EXPECT_EQ(handle->setValues(surround, 1, 0, on), MixerResult::Success);
    // The write goes over the handle's request connection and the event comes over its separate
    // event stream, so both are used after the wait.
    collect(*handle, sink, 1);
    EXPECT_EQ(sink.changes.size(), 1u);
}

} // namespace

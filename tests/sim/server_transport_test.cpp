// The driver server with the runtime-directory client: publication, discovery, property round
// trips, the request log, the control channel and persistence.

#include <sys/stat.h>

#include <fstream>

#include "transport_support.h"

namespace {

using namespace transporttest;
using platform::kStatusSuccess;

// Runs the driver server inside the test process on a sandbox runtime directory and reaches it as
// a client does: through the published device nodes, raw device sockets and the JSON control
// socket. A running server publishes its nodes and sockets in that directory, stopping removes
// them, and the state file carries property values to the next server. Tests that need special
// limits or a log file build sim::DriverServer themselves and must start it before connecting.
// Results are checked on the client's side, in the request log, in the reported warnings or on
// disk.
const platform::Guid kAudio = sim::kAudioInterfaceClass;
// Property ids inside sim::kSetKaraoke; both hold 4-byte values.
constexpr std::uint32_t kPitchShift = 1;
constexpr std::uint32_t kVoiceCancel = 0;

TEST(ServerTransport, PublishesDevicesWithPrivateModesAndListsThemByClass)
{
    RunningServer running("two-devices-first-no-wave");
    auto devices = platform::makeRuntimeDirDevices(testsupport::sandbox().runtime);

    auto list = devices->presentDevices(kAudio);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->deviceCount(), 2u);
    EXPECT_EQ(list->instanceId(0), "PCI\\VEN_8086&DEV_2415&SUBSYS_00000000&REV_01\\3&13C0B0C5&0&FD");
    EXPECT_EQ(list->instanceId(1), "PCI\\VEN_8086&DEV_2415&SUBSYS_00000000&REV_01\\3&13C0B0C5&0&FE");
    // The first device has a topology interface and no wave one; the second has both, with the
    // wave interface first.
    ASSERT_EQ(list->interfaceCount(0), 1u);
    EXPECT_TRUE(list->interfacePath(0, 0)->ends_with("}\\TOPOLOGY"));
    ASSERT_EQ(list->interfaceCount(1), 2u);
    EXPECT_TRUE(list->interfacePath(1, 0)->ends_with("&0&FE#{6994AD04-93EF-11D0-A3CC-00A0C9223196}\\WAVE"));
    // Indexes start at 0, so interface 2 of two and device 2 of two are just past the end and give
    // no value.
    EXPECT_FALSE(list->interfacePath(1, 2));
    EXPECT_FALSE(list->instanceId(2));

    // A class that no device belongs to gives an empty list, not a failure.
    auto other =
        devices->presentDevices(platform::Guid::fromString("{65E8773D-8F56-11D0-A3B9-00A0C9223196}"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->deviceCount(), 0u);

    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    auto mode = [](const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    };
    // Only the owner may enter the directory or connect to the sockets.
    EXPECT_EQ(mode(testsupport::sandbox().runtime), 0700u);
    EXPECT_EQ(mode(deviceSocket(0)), 0600u);
    EXPECT_EQ(mode(controlSocket()), 0600u);
}

TEST(ServerTransport, OpensThePathIgnoringCaseAndRoundTripsAProperty)
{
    RunningServer running;
    Client client;
    ASSERT_TRUE(client.devices->open(kWavePath));
    ASSERT_TRUE(client.devices->open(upper(kWavePath)));
    std::string lower = kWavePath;
    // std::tolower is undefined for negative values other than EOF, and a plain char may be
    // negative, hence the cast to unsigned char.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(client.devices->open(lower));
    // Case is the one freedom: a path longer or shorter by a character fails, so a matching prefix
    // is not enough.
    EXPECT_FALSE(client.devices->open(kWavePath + "X"));
    EXPECT_FALSE(client.devices->open(kWavePath.substr(0, kWavePath.size() - 1)));

    EXPECT_EQ(client.write32(sim::kSetKaraoke, kPitchShift, -3), kStatusSuccess);
    EXPECT_EQ(client.read32(sim::kSetKaraoke, kPitchShift), -3);

    // Just the write and the read are logged; the opens above leave no entry.
    auto log = running.server.requestLog();
    ASSERT_EQ(log.size(), 2u);
    // The value is logged as it travels, little-endian: -3 is 0xFFFFFFFD, so the bytes are FD FF
    // FF FF.
    sim::LoggedRequest written{0,
                               "WAVE",
                               sim::kSetKaraoke,
                               kPitchShift,
                               sim::Direction::Set,
                               4,
                               modeltest::le32(static_cast<std::uint32_t>(-3)),
                               kStatusSuccess};
    // The read's entry holds the value that was returned, so it differs from the write's in
    // direction alone.
    sim::LoggedRequest read = written;
    read.direction = sim::Direction::Get;
    EXPECT_EQ(log[0], written);
    EXPECT_EQ(log[1], read);
}

TEST(ServerTransport, ADriverFailureAndItsReturnedBytesReachTheCaller)
{
    RunningServer running;
    Client client;
    // A 3-byte buffer for a 4-byte property: the driver refuses it; nothing is returned.
    std::vector<std::uint8_t> value(3, 0xAA);
    // The odd starting values make the outcome visible: returned must be set to 0, not left at 99,
    // and the buffer must keep its AA bytes.
    std::uint32_t returned = 99;
    EXPECT_NE(client.request(sim::kSetKaraoke, kVoiceCancel, sim::kPropertyRead, value, returned),
              kStatusSuccess);
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(value, std::vector<std::uint8_t>(3, 0xAA));

    // The whole 56-byte listener record comes back in one reply.
    std::vector<std::uint8_t> listener(56);
    EXPECT_EQ(client.request(sim::kSetEaxListener, 1, sim::kPropertyRead, listener, returned),
              kStatusSuccess);
    EXPECT_EQ(returned, 56u);
}

TEST(ServerTransport, ABufferOverTheCapIsRefusedWithoutBreakingTheHandle)
{
    RunningServer running;
    Client client;
    auto handle = client.devices->open(kWavePath);
    ASSERT_TRUE(handle);
    auto ks = platform::wire::KsProperty{sim::kSetKaraoke, kPitchShift, sim::kPropertyRead}.encode();
    // One byte over the largest output a request may ask for, the smallest size that has to be
    // refused.
    std::vector<std::uint8_t> huge(platform::wire::kMaxOutput + 1);
    std::uint32_t returned = 0;
    EXPECT_EQ(handle->control(platform::kIoctlKsProperty, ks, huge, returned),
              platform::kStatusInvalidParameter);
    // The same handle with a normal buffer must work at once, so the refusal left no half-sent
    // request on its connection.
    std::vector<std::uint8_t> value(4);
    EXPECT_EQ(handle->control(platform::kIoctlKsProperty, ks, value, returned), kStatusSuccess);
    // Another control code than the property request is not this driver's.
    EXPECT_EQ(handle->control(0x2F0007, ks, value, returned), platform::kStatusInvalidDeviceRequest);
}

TEST(ServerTransport, StoppingRemovesTheNodesAndBreaksOpenHandles)
{
    // Held by pointer so that the server can be ended and started again while the client and its
    // handle live on.
    auto running = std::make_unique<RunningServer>();
    Client client;
    auto handle = client.devices->open(kWavePath);
    ASSERT_TRUE(handle);
    // Keeps the first server's socket path, because deviceSocket(0) gives another one after the
    // restart.
    const fs::path socket = deviceSocket(0);
    ASSERT_TRUE(fs::exists(socket));
    running.reset();

    EXPECT_FALSE(fs::exists(testsupport::sandbox().runtime / "devices" / "0.json"));
    EXPECT_FALSE(fs::exists(socket));
    EXPECT_FALSE(fs::exists(controlSocket()));
    // The runtime directory is still there, so listing succeeds and is simply empty.
    auto list = client.devices->presentDevices(kAudio);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->deviceCount(), 0u);
    EXPECT_FALSE(client.devices->open(kWavePath));

    auto ks = platform::wire::KsProperty{sim::kSetKaraoke, kPitchShift, sim::kPropertyRead}.encode();
    std::vector<std::uint8_t> value(4);
    std::uint32_t returned = 0;
    // Asked twice: the first call meets the broken connection, and the second must give the same
    // answer on a handle already known to be dead.
    EXPECT_EQ(handle->control(platform::kIoctlKsProperty, ks, value, returned), platform::kStatusDeviceGone);
    EXPECT_EQ(handle->control(platform::kIoctlKsProperty, ks, value, returned), platform::kStatusDeviceGone);

    // A driver that comes back publishes sockets of new names; the client that knew the old
    // ones finds the new node and reaches it.
    running = std::make_unique<RunningServer>();
    EXPECT_NE(deviceSocket(0), socket);
    // The old handle is not revived; the client has to open the path again to reach the new
    // server.
    auto again = client.devices->open(kWavePath);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->control(platform::kIoctlKsProperty, ks, value, returned), kStatusSuccess);
}

TEST(ServerTransport, ANodeLeftBehindByADeadDriverIsNotPresentAndAMissingRuntimeDirIsAFailure)
{
    // What a crashed driver leaves: its node file and a socket nobody listens on.
    fs::path folder = testsupport::sandbox().runtime / "devices";
    fs::create_directories(folder);
    fs::copy_file(testsupport::fixture("sim/transport-stale-node.json"), folder / "0.json");
    {
        // An empty plain file takes the socket's place: it exists, but no connection to it can
        // succeed.
        std::ofstream(folder / "0.sock");
    }
    auto devices = platform::makeRuntimeDirDevices(testsupport::sandbox().runtime);
    // The node file alone does not make a device present; nothing answers behind it, so the list
    // is valid but empty.
    auto list = devices->presentDevices(kAudio);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->deviceCount(), 0u);
    EXPECT_FALSE(devices->open(kWavePath));

    // Without the directory there is no list at all, which lets a caller tell a failed lookup from
    // a machine without devices.
    auto nowhere = platform::makeRuntimeDirDevices(testsupport::sandbox().base / "no-such-dir");
    EXPECT_FALSE(nowhere->presentDevices(kAudio));
    EXPECT_FALSE(nowhere->open(kWavePath));
}

TEST(ServerTransport, ASecondServerOnTheSameDirectoryIsRefusedAndTheFirstKeepsServing)
{
    RunningServer first;
    // Constructing a second server is harmless; it is start that finds the directory in use.
    sim::DriverServer second(modeltest::shippedMachine("default"), testsupport::sandbox().runtime);
    EXPECT_FALSE(second.start());
    EXPECT_NE(second.error().find("already running"), std::string::npos) << second.error();
    // The refused start must not have removed or replaced the first server's sockets, so a new
    // client still gets through.
    Client client;
    EXPECT_EQ(client.read32(sim::kSetKaraoke, kPitchShift), 0);
}

TEST(ServerTransport, StateIsPersistedAcrossARestart)
{
    {
        // The inner scope ends the client and then the server, so the state is on disk before it
        // is checked and loaded again.
        RunningServer running;
        Client client;
        EXPECT_EQ(client.write32(sim::kSetKaraoke, kPitchShift, 4), kStatusSuccess);
        EXPECT_EQ(client.write32(sim::kSetAgc, 0, 1), kStatusSuccess);
    }
    EXPECT_TRUE(fs::exists(stateFile()));
    // No temporary file is left next to the state.
    for (const auto& entry : fs::directory_iterator(stateFile().parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".nubrex-state"), std::string::npos) << entry.path();

    // Two properties of different sets come back, and a clean load reports no warning.
    RunningServer restarted;
    Client client;
    EXPECT_EQ(client.read32(sim::kSetKaraoke, kPitchShift), 4);
    EXPECT_EQ(client.read32(sim::kSetAgc, 0), 1);
    EXPECT_TRUE(restarted.warnings.empty());
}

TEST(ServerTransport, ABadStateFileIsReportedAndIgnored)
{
    const char* files[] = {"sim/transport-state-not-json.json", "sim/transport-state-wrong-machine.json"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        // The round before may have left a state file here, and copy_file fails on an existing
        // target without this option. The copy has to be in place before the server starts,
        // because the state is loaded then.
        fs::copy_file(testsupport::fixture(file), stateFile(), fs::copy_options::overwrite_existing);
        RunningServer running;
        ASSERT_TRUE(running.server.running());
        // One warning that names the file, and the server runs all the same.
        ASSERT_EQ(running.warnings.size(), 1u);
        EXPECT_NE(running.warnings[0].find("nubrex-state.json"), std::string::npos) << running.warnings[0];
        Client client;
        // The default value shows that nothing was taken over from the refused file.
        EXPECT_EQ(client.read32(sim::kSetKaraoke, kPitchShift), 0);
    }
}

TEST(ServerTransport, ControlChannelUnpublishesRepublishesAndReturnsTheLog)
{
    RunningServer running;
    Client client;
    // This write is the single entry that the log is expected to hold below.
    ASSERT_EQ(client.write32(sim::kSetKaraoke, kVoiceCancel, 1), kStatusSuccess);
    auto handle = client.devices->open(kWavePath);
    ASSERT_TRUE(handle);

    RawSocket control(controlSocket());
    ASSERT_TRUE(control.connected());
    // The channel takes one JSON object per line and answers each with one line, so every send
    // here ends in a newline.
    ASSERT_TRUE(control.send("{\"op\":\"log\"}\n"));
    auto log = nlohmann::json::parse(control.line());
    ASSERT_EQ(log["log"].size(), 1u);
    EXPECT_EQ(log["log"][0], nlohmann::json::parse(R"({"device":0,"interface":"WAVE",
        "set":"{9B339460-620E-11D4-9565-6D3C0B7A1E92}","id":0,"dir":"set","size":4,"value":"01000000",
        "status":0})"));

    // A line that is not JSON is answered and the channel stays usable.
    ASSERT_TRUE(control.send("not json\n{\"op\":\"clear-log\"}\n"));
    // Both lines went out in one send; the server splits them at the newline and answers in order,
    // first the refusal and then the cleared log.
    EXPECT_EQ(nlohmann::json::parse(control.line())["ok"], false);
    EXPECT_EQ(nlohmann::json::parse(control.line())["ok"], true);
    EXPECT_TRUE(running.server.requestLog().empty());

    // Unpublishing hides the device and breaks open handles, but the server and this control
    // connection stay up, as republish needs them.
    ASSERT_TRUE(control.send("{\"op\":\"unpublish\"}\n"));
    EXPECT_EQ(nlohmann::json::parse(control.line())["ok"], true);
    EXPECT_EQ(client.devices->presentDevices(kAudio)->deviceCount(), 0u);
    EXPECT_FALSE(client.devices->open(kWavePath));
    std::vector<std::uint8_t> value(4);
    auto ks = platform::wire::KsProperty{sim::kSetKaraoke, kVoiceCancel, sim::kPropertyRead}.encode();
    std::uint32_t returned = 0;
    EXPECT_EQ(handle->control(platform::kIoctlKsProperty, ks, value, returned), platform::kStatusDeviceGone);

    ASSERT_TRUE(control.send("{\"op\":\"republish\"}\n"));
    EXPECT_EQ(nlohmann::json::parse(control.line())["ok"], true);
    EXPECT_EQ(client.devices->presentDevices(kAudio)->deviceCount(), 1u);
    // The 1 written before unpublish is still there: the device's values outlive its nodes.
    EXPECT_EQ(client.read32(sim::kSetKaraoke, kVoiceCancel), 1);

    // Model commands pass through, in-process as on the socket.
    EXPECT_EQ(running.server.control({{"op", "get-state"}})["ok"], true);
    // An unknown op gets an answer too, not a hang-up.
    ASSERT_TRUE(control.send("{\"op\":\"no-such-op\"}\n"));
    EXPECT_EQ(nlohmann::json::parse(control.line())["ok"], false);
}

TEST(ServerTransport, ATooLongControlLineClosesOnlyThatChannel)
{
    RunningServer running;
    RawSocket control(controlSocket());
    // There is no newline in it, so the server has to give up at its cap and not go on collecting
    // a line that has no end.
    std::string longLine(sim::DriverServer::kMaxControlLine + 10, ' ');
    ASSERT_TRUE(control.send(longLine));
    // The error is sent before the connection closes, so the client learns why.
    EXPECT_EQ(nlohmann::json::parse(control.line())["ok"], false);
    EXPECT_TRUE(control.closedByPeer());
    Client client;
    EXPECT_EQ(client.read32(sim::kSetKaraoke, kPitchShift), 0);
}

// A client that connects and then keeps quiet (or stops in the middle of a request) is closed
// after the idle timeout, so such clients cannot use up the server's connections.
TEST(ServerTransport, SilentClientsAreClosedAfterTheIdleTimeout)
{
    sim::ServerOptions options;
    // Short enough to keep the test quick; every case below waits for this timeout to run out.
    options.idleTimeout = std::chrono::milliseconds(50);
    sim::DriverServer server(modeltest::shippedMachine("default"), testsupport::sandbox().runtime, options);
    ASSERT_TRUE(server.start()) << server.error();

    const auto ks = platform::wire::KsProperty{sim::kSetKaraoke, kPitchShift, sim::kPropertyRead}.encode();
    std::vector<std::uint8_t> value(4);
    const auto request = platform::wire::encodeRequest(platform::wire::Kind::DeviceControl,
                                                       platform::kIoctlKsProperty, ks, value);
    // What is sent on a fresh connection before the client goes quiet.
    struct Case {
        const char* name;
        fs::path socket;
        std::vector<std::uint8_t> sent;
        bool answered; // a whole request went first
    };
    const Case cases[] = {
        {"device, nothing sent", deviceSocket(), {}, false},
        {"device, half a request", deviceSocket(), {request.begin(), request.begin() + 10}, false},
        {"device, after a request", deviceSocket(), request, true},
        {"control, nothing sent", controlSocket(), {}, false},
    };
    for (const Case& c : cases) {
        RawSocket raw(c.socket);
        ASSERT_TRUE(raw.connected()) << c.name;
        ASSERT_TRUE(c.sent.empty() || raw.send(c.sent)) << c.name;
        // An answered request does not exempt the connection: once idle again, it is closed like
        // the others.
        if (c.answered) {
            EXPECT_TRUE(raw.reply(4)) << c.name;
        }
        EXPECT_TRUE(raw.closedByPeer()) << c.name;
    }
}

// With every connection taken, a client is told the driver is busy, not that it is gone.
TEST(ServerTransport, AClientBeyondTheLimitHearsBusy)
{
    sim::ServerOptions options;
    // The limit is shared by device and control sockets: one device connection is enough to turn a
    // control client away.
    options.maxConnections = 1;
    // Long enough that the idle timeout cannot free the connection while the test relies on it
    // being taken.
    options.idleTimeout = std::chrono::hours(1);
    sim::DriverServer server(modeltest::shippedMachine("default"), testsupport::sandbox().runtime, options);
    ASSERT_TRUE(server.start()) << server.error();
    const auto ks = platform::wire::KsProperty{sim::kSetKaraoke, kPitchShift, sim::kPropertyRead}.encode();
    std::vector<std::uint8_t> bytes(4);
    RawSocket first(deviceSocket());
    ASSERT_TRUE(first.send(platform::wire::encodeRequest(platform::wire::Kind::DeviceControl,
                                                         platform::kIoctlKsProperty, ks, bytes)));
    // Waiting for the reply matters: a connect can succeed before the server has accepted it,
    // while an answer proves that the connection counts.
    ASSERT_TRUE(first.reply(4)) << "the one connection is taken";

    RawSocket control(controlSocket());
    // The last argument turns parse exceptions off, so a malformed line does not throw here.
    auto refusal = nlohmann::json::parse(control.line(), nullptr, false);
    EXPECT_EQ(refusal["ok"], false);
    EXPECT_EQ(refusal["error"].get<std::string>().rfind("busy", 0), 0u) << refusal.dump();

    Client client;
    EXPECT_EQ(client.devices->presentDevices(kAudio)->deviceCount(), 1u) << "a busy device is present";
    auto handle = client.devices->open(kWavePath);
    // Being busy shows neither in the listing nor in open, only as the status of a request.
    ASSERT_TRUE(handle) << "a busy device exists";
    std::uint32_t returned = 0;
    EXPECT_EQ(handle->control(platform::kIoctlKsProperty, ks, bytes, returned), platform::kStatusDeviceBusy);

    // A frame out of step makes the server answer and hang up: the connection is free then.
    ASSERT_TRUE(first.send(std::vector<std::uint8_t>(platform::wire::kRequestHeaderSize, 0xFF)));
    ASSERT_TRUE(first.reply(0));
    // The hang-up has to be seen before the next read, since it is what frees the one connection.
    ASSERT_TRUE(first.closedByPeer());
    EXPECT_EQ(client.read32(sim::kSetKaraoke, kPitchShift), 0) << "served again once a connection is free";
}

// The request log file is opened without following a symbolic link planted in its place.
TEST(ServerTransport, TheRequestLogIsNotWrittenThroughASymbolicLink)
{
    const fs::path target = testsupport::sandbox().base / "elsewhere.txt";
    std::ofstream(target) << "precious\n";
    const fs::path link = testsupport::sandbox().base / "requests.log";
    // The link must exist before the server starts, so that the server finds it when it opens its
    // log.
    fs::create_symlink(target, link);

    std::vector<std::string> warnings;
    sim::ServerOptions options;
    options.requestLogFile = link;
    // The callback refers to warnings, which is declared before the server and so outlives it. The
    // text is copied because a string_view does not own its characters.
    options.report = [&](std::string_view text) { warnings.emplace_back(text); };
    sim::DriverServer server(modeltest::shippedMachine("default"), testsupport::sandbox().runtime, options);
    ASSERT_TRUE(server.start()) << server.error();
    Client client;
    EXPECT_EQ(client.write32(sim::kSetKaraoke, kPitchShift, 2), kStatusSuccess);
    // Stopped before the target is read, so that no later log write can escape the check.
    server.stop();

    std::ifstream in(target);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "precious\n");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("cannot open the request log"), std::string::npos) << warnings[0];
    EXPECT_EQ(server.requestLog().size(), 1u) << "the log in memory works regardless";
}

} // namespace

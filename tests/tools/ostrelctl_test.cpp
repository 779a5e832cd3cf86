// ostrelctl run as a program against the simulated driver in-process on the sandbox's runtime
// directory: the status screen, the requests each command sends, and the exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/device_node.h"
#include "platform/guid.h"
#include "sandbox.h"
#include "sim/driver_server.h"
#include "sim/machine.h"

// Handing this to posix_spawn carries OSTREL_RUNTIME_DIR into the child; with another environment
// ostrelctl would not find the simulated driver.
extern char** environ;

namespace {

// The property sets the tests expect in the driver's request log. A request is identified by set
// and id together, since the same small ids occur in several sets: id 1 is the key shift in
// kKaraoke but the speaker mask in kCodec.
const platform::Guid kListener = platform::Guid::fromString("{0306A6A8-B224-11D2-99E5-0000E8D8C722}");
const platform::Guid kKaraoke = platform::Guid::fromString("{9B339460-620E-11D4-9565-6D3C0B7A1E92}");
const platform::Guid kEaxOption = platform::Guid::fromString("{9B339461-620E-11D4-9565-6D3C0B7A1E92}");
const platform::Guid kAgc = platform::Guid::fromString("{37C155E2-0126-11D5-A1F2-444553540000}");
const platform::Guid kCodec = platform::Guid::fromString("{16EA0340-EE5A-11D5-8EC8-6D3C0B7A1E92}");
const platform::Guid kEqualizer = platform::Guid::fromString("{99B866DA-DEB4-40ED-92EE-87E8CC9C32C7}");

// An exit code of -1 means the child did not start or did not end by itself, which matches none of
// the codes expected here.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, because the stream iterators are then at the
// end from the start.
std::string readText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the built ostrelctl; it finds the driver through OSTREL_RUNTIME_DIR, which the sandbox set.
Result run(std::vector<std::string> args)
{
    const std::string program = std::string(OSTREL_BIN_DIR) + "/ostrelctl";
    // By convention the first argument is the program itself, so a test passes only what a user
    // would type after the name.
    args.insert(args.begin(), program);
    // Holds pointers into the strings of args, which must stay unchanged until the child has been
    // started.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Both files are truncated and reused by every run, so two runs must not overlap.
    const auto outFile = testsupport::sandbox().base / "stdout.txt";
    const auto errFile = testsupport::sandbox().base / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    Result result;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return result;
    // The wait below has to finish before the files are read, or the result could hold only part
    // of the output.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WEXITSTATUS has a meaning only for a child that exited by itself, so one killed by a signal
    // is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readText(outFile);
    result.err = readText(errFile);
    return result;
}

// Loads a machine description by file name without ".json" and serves it on the sandbox's runtime
// directory. The caller owns the server and keeps it in a local variable, so it lives through the
// runs that follow. The checks are EXPECT and not ASSERT because ASSERT can only be used in a
// function that returns void.
std::unique_ptr<sim::DriverServer> startDriver(const std::string& machineName,
                                               sim::ServerOptions options = {})
{
    sim::LoadError error;
    auto machine = sim::loadMachine(
        std::filesystem::path(OSTREL_SOURCE_DIR) / "sim/machines" / (machineName + ".json"), error);
    EXPECT_TRUE(machine) << error.message();
    // When loading failed, an empty machine stands in, so the test goes on with the failure
    // recorded instead of reading a value that is not there.
    auto server = std::make_unique<sim::DriverServer>(machine.value_or(sim::Machine{}),
                                                      testsupport::sandbox().runtime, std::move(options));
    EXPECT_TRUE(server->start()) << server->error();
    return server;
}

// The four bytes of a request value, lowest first: 1200 is 0x4B0 and gives B0 04 00 00, while -4
// gives FC FF FF FF. The conversion to unsigned comes first so that the shifts work on the plain
// bit pattern.
std::vector<std::uint8_t> word(std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
            static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}

TEST(OstrelctlStatusTest, ShowsEverySettingOfTheDefaultMachine)
{
    auto driver = startDriver("default");
    const Result r = run({"status"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Compares the complete screen, so an added, missing or reordered line fails. The mask 0x3F
    // has six bits set, one for each of the six channels.
    EXPECT_EQ(r.out, "Controller:     INTEL 82801AA\n"
                     "Codec:          ZQ-7\n"
                     "Environment:    off\n"
                     "Preset:         Generic\n"
                     "Voice cancel:   off\n"
                     "Key shift:      0\n"
                     "AGC:            off\n"
                     "Speakers:       6 channels (mask 0x3F)\n"
                     "S/PDIF input:   Unlock\n"
                     "Equalizer:      off\n"
                     "     31 Hz  0 dB\n"
                     "     62 Hz  0 dB\n"
                     "    125 Hz  0 dB\n"
                     "    250 Hz  0 dB\n"
                     "    500 Hz  0 dB\n"
                     "     1 kHz  0 dB\n"
                     "     2 kHz  0 dB\n"
                     "     4 kHz  0 dB\n"
                     "     8 kHz  0 dB\n"
                     "    16 kHz  0 dB\n");
}

TEST(OstrelctlStatusTest, ShowsWhatOtherCommandsChanged)
{
    auto driver = startDriver("equalizer-on");
    // Each command is a process of its own, so whatever status shows later must have been kept by
    // the driver. "ON" and "sewer pipe" also check that case is ignored and that a preset name may
    // come as several arguments.
    ASSERT_EQ(run({"key", "+3"}).exitCode, 0);
    ASSERT_EQ(run({"voice", "ON"}).exitCode, 0);
    ASSERT_EQ(run({"env", "sewer", "pipe"}).exitCode, 0);
    ASSERT_EQ(run({"relock"}).exitCode, 0);
    ASSERT_EQ(run({"eq", "0", "-12"}).exitCode, 0);

    const Result r = run({"status"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Only the lines of interest are searched for. The 62 Hz gain of +3 dB comes from the machine
    // description and must survive the change to band 0.
    for (const char* expected :
         {"Environment:    on\n", "Preset:         Sewer Pipe\n", "Voice cancel:   on\n",
          "Key shift:      +3\n", "S/PDIF input:   Lock, 48 kHz, copy allowed\n", "Equalizer:      on\n",
          "     31 Hz  -12 dB\n", "     62 Hz  +3 dB\n"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
}

struct Expected {
    platform::Guid set;
    // Ids count only within their set.
    std::uint32_t id;
    bool write;
    // Left empty for reads and for relock, where the test does not fix the bytes; an entry
    // therefore cannot demand that a value is empty.
    std::vector<std::uint8_t> value; // empty: not checked
};

struct CommandCase {
    // Becomes part of the test's name in googletest, so it must be unique in the list and made of
    // letters, digits or underscores.
    const char* name;
    std::vector<std::string> args;
    std::vector<Expected> requests; // after the start-up read of the listener record
};

class OstrelctlCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(OstrelctlCommandTest, SendsExactlyTheCommandsRequests)
{
    const CommandCase& c = GetParam();
    auto driver = startDriver("default");
    const Result r = run(c.args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // The server runs inside the test process, so its log can be read directly once the tool has
    // ended.
    const auto log = driver->requestLog();
    // The extra one is the start-up probe. This must be an ASSERT, because the loop indexes the
    // log by the number of expected requests and would run past the end of a shorter one.
    ASSERT_EQ(log.size(), c.requests.size() + 1);
    EXPECT_EQ(log[0].set, kListener) << "the start-up probe reads the listener record";
    for (std::size_t i = 0; i < c.requests.size(); ++i) {
        const Expected& e = c.requests[i];
        // Skips the probe at index 0, so expected request 0 is compared with log entry 1.
        // Comparing by position also checks the order of the requests.
        const sim::LoggedRequest& got = log[i + 1];
        EXPECT_EQ(got.set, e.set) << i;
        EXPECT_EQ(got.id, e.id) << i;
        EXPECT_EQ(got.direction, e.write ? sim::Direction::Set : sim::Direction::Get) << i;
        if (!e.value.empty()) {
            EXPECT_EQ(got.value, e.value) << i;
        }
        EXPECT_EQ(got.status, 0u) << i;
    }
}

// Values are given as the driver receives them. Gains are in hundredths of a decibel, so +12
// becomes 1200. Speaker masks have one bit per channel: 0x33 has four bits set and 0x3 has two.
// Switching the equalizer on writes 0x3FF, ten bits for ten bands. Band ids are not consecutive:
// band 0 uses id 1 and band 9 uses id 36. "concert hall" becomes preset 7, the number that env
// --list shows beside it.
INSTANTIATE_TEST_SUITE_P(
    Commands, OstrelctlCommandTest,
    ::testing::Values(
        CommandCase{"EnvByName",
                    {"env", "concert hall"},
                    {{kEaxOption, 0, true, word(1)},
                     {kListener, 15, true, word(0x1F)},
                     {kListener, 11, true, word(7)},
                     {kListener, 1, false, {}}}},
        CommandCase{"EnvNone", {"env", "None"}, {{kEaxOption, 0, true, word(0)}}},
        CommandCase{"VoiceOn", {"voice", "on"}, {{kKaraoke, 0, true, word(1)}}},
        CommandCase{"KeyDown", {"key", "-4"}, {{kKaraoke, 1, true, word(-4)}}},
        CommandCase{"AgcOff", {"agc", "off"}, {{kAgc, 0, true, word(0)}}},
        CommandCase{"FourSpeakers", {"speakers", "4"}, {{kCodec, 1, true, word(0x33)}}},
        CommandCase{"TwoSpeakers", {"speakers", "2"}, {{kCodec, 1, true, word(0x3)}}},
        CommandCase{"Relock", {"relock"}, {{kCodec, 2, true, {}}}},
        CommandCase{"BandZero", {"eq", "0", "+12"}, {{kEqualizer, 1, true, word(1200)}}},
        CommandCase{"BandNine", {"eq", "9", "-12"}, {{kEqualizer, 36, true, word(-1200)}}},
        CommandCase{"EqOn", {"eq", "on"}, {{kEqualizer, 0, true, word(0x3FF)}, {kEqualizer, 0, false, {}}}},
        CommandCase{"EqOff", {"eq", "off"}, {{kEqualizer, 0, true, word(0)}, {kEqualizer, 0, false, {}}}}),
    [](const auto& info) { return info.param.name; });

// The band lines of the status screen.
std::string bandLines(const std::string& status)
{
    // Keeps everything from the on/off line to the end of the screen. The text must contain
    // "Equalizer:", since substr throws when the search finds nothing.
    return status.substr(status.find("Equalizer:"));
}

TEST(OstrelctlEqualizerTest, SwitchingOffKeepsTheGains)
{
    auto driver = startDriver("equalizer-on");
    const Result before = run({"status"});
    ASSERT_EQ(run({"eq", "off"}).exitCode, 0);
    const Result after = run({"status"});
    // Confirms that the switch took effect before the gains are compared; otherwise two unchanged
    // screens would prove nothing about it.
    ASSERT_NE(after.out.find("Equalizer:      off\n"), std::string::npos) << after.out;
    std::string expected = bandLines(before.out);
    // The first "on\n" in the cut text is the end of the switch line. Replacing those three
    // characters gives the old screen with only the switch changed, so a difference in any gain
    // fails the comparison.
    expected.replace(expected.find("on\n"), 3, "off\n");
    EXPECT_EQ(bandLines(after.out), expected);
}

// Another program sets a band right after ostrelctl's first equalizer request: switching must not
// write back the gains it saw before that.
TEST(OstrelctlEqualizerTest, ABandWrittenMeanwhileSurvivesTheSwitch)
{
    auto driver = startDriver("default");
    // Id 8 is the band shown as 125 Hz, and -600 is -6 dB in the driver's hundredths.
    const nlohmann::json bandTwo = {
        {"op", "set-property"}, {"set", kEqualizer.toString()}, {"id", 8}, {"value", -600}};
    // Asks the simulated driver to apply the band change by itself after a request to the
    // equalizer set. This puts the change in the middle of the next command each time, without a
    // second process or any timing.
    ASSERT_EQ(
        driver->control({{"op", "after-request"}, {"set", kEqualizer.toString()}, {"then", bandTwo}})["ok"],
        true);
    ASSERT_EQ(run({"eq", "on"}).exitCode, 0);

    const Result status = run({"status"});
    EXPECT_NE(status.out.find("Equalizer:      on\n"), std::string::npos) << status.out;
    // The default machine starts this band at 0 dB, so a tool that wrote back the gains it had
    // read earlier would show 0 dB here.
    EXPECT_NE(status.out.find("    125 Hz  -6 dB\n"), std::string::npos) << status.out;
}

struct MalformedCase {
    const char* name;
    std::vector<std::string> args;
};

class OstrelctlMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(OstrelctlMalformedTest, ExitsOneWithOneLineAndTouchesNothing)
{
    // A working driver is present on purpose: with none running, the empty log at the end would
    // say nothing about the arguments.
    auto driver = startDriver("default");
    const Result r = run(GetParam().args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    // Searching at position 0 only makes this a check of how the message begins.
    EXPECT_EQ(r.err.rfind("ostrelctl: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Even the start-up probe is absent, so the arguments have to be checked before the driver is
    // contacted at all.
    EXPECT_TRUE(driver->requestLog().empty());
}

// Several entries lie just past a limit: bands 0 to 9 exist, so 10 is refused, and gains of 12 and
// -12 are accepted elsewhere, so 13 and -13 are refused. A key shift of -4 is valid but -5 is not.
// The twenty-digit number does not fit in 64 bits and must be refused, not wrapped into range.
// "Concert" shows that the beginning of a preset name is not enough.
INSTANTIATE_TEST_SUITE_P(
    Arguments, OstrelctlMalformedTest,
    ::testing::Values(
        MalformedCase{"NoCommand", {}}, MalformedCase{"UnknownCommand", {"volume", "3"}},
        MalformedCase{"StatusWithArgument", {"status", "all"}}, MalformedCase{"EnvWithoutName", {"env"}},
        MalformedCase{"EnvPartialName", {"env", "Concert"}},
        MalformedCase{"EnvListWithMore", {"env", "--list", "x"}},
        MalformedCase{"VoiceWithoutValue", {"voice"}}, MalformedCase{"VoiceMaybe", {"voice", "maybe"}},
        MalformedCase{"VoiceTwoValues", {"voice", "on", "off"}}, MalformedCase{"KeyTooHigh", {"key", "5"}},
        MalformedCase{"KeyTooLow", {"key", "-5"}}, MalformedCase{"KeyFraction", {"key", "1.5"}},
        MalformedCase{"KeyTwoSigns", {"key", "+-1"}}, MalformedCase{"KeyEmpty", {"key", ""}},
        MalformedCase{"KeyHex", {"key", "0x1"}}, MalformedCase{"KeyHuge", {"key", "99999999999999999999"}},
        MalformedCase{"AgcNumber", {"agc", "1"}}, MalformedCase{"SpeakersThree", {"speakers", "3"}},
        MalformedCase{"SpeakersEight", {"speakers", "8"}}, MalformedCase{"BandTen", {"eq", "10", "0"}},
        MalformedCase{"BandNegative", {"eq", "-1", "0"}}, MalformedCase{"GainTooHigh", {"eq", "0", "13"}},
        MalformedCase{"GainTooLow", {"eq", "0", "-13"}}, MalformedCase{"GainWithUnit", {"eq", "0", "3dB"}},
        MalformedCase{"EqMaybe", {"eq", "maybe"}}, MalformedCase{"EqThreeArgs", {"eq", "1", "2", "3"}},
        MalformedCase{"RelockWithArgument", {"relock", "now"}},
        MalformedCase{"HelpWithMore", {"--help", "status"}}),
    [](const auto& info) { return info.param.name; });

TEST(OstrelctlExitTest, WithoutADriverExitsTwo)
{
    // No driver has been started yet in this test, so the order matters: the case of a running
    // driver has to come after this loop.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"status"}, {"voice", "on"}, {"env", "Cave"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args[0];
        EXPECT_EQ(r.err, "ostrelctl: driver not found\nThe Ostrel AC97 driver is not running. Start it with: "
                         "systemctl --user start nubrexd\n");
        EXPECT_EQ(r.out, "");
    }
    // This driver is running but does not answer the start-up probe usefully. The exit code is the
    // same as with no driver, and only the missing hint tells the two apart.
    auto driver = startDriver("listener-fails");
    const Result noAnswer = run({"status"});
    EXPECT_EQ(noAnswer.exitCode, 2) << "a driver that does not answer is not found";
    EXPECT_EQ(noAnswer.err, "ostrelctl: driver not found\n") << "but it runs: no hint to start it";
}

TEST(OstrelctlExitTest, RefusedRequestsExitOne)
{
    auto driver = startDriver("no-equalizer");
    const Result r = run({"eq", "on"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "ostrelctl: the driver refused the equalizer switch\n");

    // The same missing equalizer that makes the switch fail is only a line of text on the status
    // screen, which still succeeds.
    const Result status = run({"status"});
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_NE(status.out.find("Equalizer:      unavailable\n"), std::string::npos) << status.out;
}

// The socket of the first published device (its name changes with every publication).
std::filesystem::path firstDeviceSocket()
{
    // Device descriptions are numbered JSON files, and the name of the socket has to be read from
    // the description because it is not fixed.
    const auto folder = testsupport::sandbox().runtime / "devices";
    std::ifstream in(folder / "0.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto node = platform::parseDeviceNode(text);
    // The fallback names a socket that is not expected to exist, so connecting fails and the count
    // of open connections in the tests exposes the problem.
    return node ? folder / node->socket : folder / "missing.sock";
}

// Connections to the driver's device socket that send nothing, held open until the end of scope.
struct IdleClients {
    // Failed attempts are closed and left out instead of reported. A test must therefore compare
    // fds.size() with the number it asked for before relying on it.
    explicit IdleClients(std::size_t count)
    {
        // Zeroing the structure and copying at most one byte less than the path field holds keeps
        // the path terminated.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const auto socket = firstDeviceSocket();
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        for (std::size_t i = 0; i < count; ++i) {
            // SOCK_CLOEXEC keeps these descriptors out of the ostrelctl process started later, so
            // the test alone decides how long the connections stay open.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                fds.push_back(fd);
            else
                ::close(fd);
        }
    }
    // The tests declare their IdleClients after the driver, so these connections are closed before
    // the server is destroyed.
    ~IdleClients()
    {
        for (int fd : fds)
            ::close(fd);
    }
    std::vector<int> fds;
};

TEST(OstrelctlExitTest, IdleConnectionsDoNotKeepItOut)
{
    auto driver = startDriver("default");
    IdleClients idle(300);
    // Without this check the test could pass with far fewer idle connections than it claims.
    ASSERT_EQ(idle.fds.size(), 300u);
    const Result r = run({"status"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Controller:     INTEL 82801AA\n"), std::string::npos) << r.out;
}

TEST(OstrelctlExitTest, ADriverWithoutRoomIsBusyNotMissing)
{
    sim::ServerOptions options;
    // Two idle clients are enough to fill this server. The one-hour idle timeout, far longer than
    // the test takes, keeps it from dropping them and making room.
    options.maxConnections = 2;
    options.idleTimeout = std::chrono::hours(1);
    auto driver = startDriver("default", options);
    IdleClients idle(2);
    ASSERT_EQ(idle.fds.size(), 2u);
    const Result r = run({"status"});
    // Being full has an exit code of its own, so a script can tell "try again later" from a
    // missing driver, which gives 2.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "ostrelctl: the driver is busy with too many clients; try again later\n");
    EXPECT_EQ(r.out, "");
}

// A setting the driver took but could not save is reported, with the driver's reason; once a
// save succeeds again nothing is reported.
TEST(OstrelctlExitTest, ASettingTheDriverCouldNotSaveExitsFour)
{
    // Puts a folder with something in it where the state file belongs. A file can neither be
    // written over a folder nor renamed onto one that is not empty, so the save fails whatever
    // rights the user has.
    const auto state = testsupport::sandbox().root / "nubrex-state.json";
    std::filesystem::create_directories(state / "in-the-way");
    sim::LoadError error;
    auto machine =
        sim::loadMachine(std::filesystem::path(OSTREL_SOURCE_DIR) / "sim/machines/default.json", error);
    ASSERT_TRUE(machine) << error.message();
    sim::ServerOptions options;
    options.stateFile = state;
    // Accepts the server's reports and does nothing with them.
    options.report = [](std::string_view) {};
    // The machine is moved into the server, so the local variable must not be used for its
    // contents after this.
    sim::DriverServer driver(std::move(*machine), testsupport::sandbox().runtime, options);
    ASSERT_TRUE(driver.start()) << driver.error();

    const Result unsaved = run({"key", "2"});
    EXPECT_EQ(unsaved.exitCode, 4);
    EXPECT_NE(unsaved.err.find("ostrelctl: the driver could not save its settings"), std::string::npos)
        << unsaved.err;
    // The message has to name the path of the state file, so that the user can find what is in the
    // way.
    EXPECT_NE(unsaved.err.find(state.string()), std::string::npos) << unsaved.err;
    // Status changes nothing itself, so the driver must still remember the failed save from the
    // command before.
    EXPECT_EQ(run({"status"}).exitCode, 4) << "the settings shown will not survive a restart";

    // Clears the way for the next save. It takes another setting command to trigger one, and after
    // it neither the exit code nor stderr may mention the earlier failure.
    std::filesystem::remove_all(state);
    const Result saved = run({"key", "3"});
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(saved.err, "");
}

TEST(OstrelctlExitTest, ListHelpAndVersionNeedNoDriver)
{
    // No driver is started in this test, so each of these commands has to finish without looking
    // for one.
    const Result list = run({"env", "--list"});
    EXPECT_EQ(list.exitCode, 0);
    // One line per preset, numbered from 0 to 25, which makes 26. Numbers are padded to two
    // places, hence the blank before the 7.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 26);
    EXPECT_NE(list.out.find(" 7  Concert Hall\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("25  Psychotic\n"), std::string::npos);

    const Result help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: ostrelctl", 0), 0u);
    const Result version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("ostrelctl ", 0), 0u);
}

} // namespace

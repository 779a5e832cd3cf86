// The nubrexd program: start-up as a daemon that is usable as soon as it returns, one instance
// per runtime directory, a clean end on SIGTERM, and refusal of a bad machine description.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <limits>

#include "platform/unique_fd.h"
#include "scoped_env.h"
#include "transport_support.h"

namespace {

using namespace transporttest;

fs::path nubrexd()
{
    return fs::path(OSTREL_BIN_DIR) / "nubrexd";
}

fs::path defaultMachine()
{
    return modeltest::machinesDir() / "default.json";
}

struct Spawned {
    pid_t pid = -1;
    int output = -1; // read end of the child's stdout and stderr
};

Spawned spawn(const fs::path& programFile, const std::vector<std::string>& args)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    std::vector<char*> argv;
    std::string program = programFile.string();
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    return {pid, pipeFds[0]};
}

Spawned spawn(const std::vector<std::string>& args)
{
    return spawn(nubrexd(), args);
}

// Everything the child and whatever it left behind wrote, until they all closed the pipe.
std::string readAll(int fd)
{
    std::string text;
    char buffer[512];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

struct Finished {
    int exitCode = -1;
    std::string output;
};

bool waitForExit(pid_t pid)
{
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return errno == ESRCH; // already gone
    pollfd fd{pidfd, POLLIN, 0};
    int ready = ::poll(&fd, 1, 10000); // a bound for a broken daemon, not a wait for time to pass
    ::close(pidfd);
    return ready == 1;
}

// Runs nubrexd to its end; a run that has not ended within waitForExit's bound is killed and
// reads as exit code -1, so a start-up that hangs fails the test instead of stopping it.
Finished run(const std::vector<std::string>& args)
{
    Spawned child = spawn(args);
    EXPECT_GT(child.pid, 0);
    if (!waitForExit(child.pid))
        ::kill(child.pid, SIGKILL);
    Finished result;
    result.output = readAll(child.output);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> daemonArgs()
{
    return {"--machine", defaultMachine().string(), "--runtime-dir", testsupport::sandbox().runtime.string(),
            "--state",   stateFile().string(),      "--daemon"};
}

pid_t readPidFile()
{
    std::ifstream in(testsupport::sandbox().runtime / "nubrexd.pid");
    pid_t pid = 0;
    in >> pid;
    return pid;
}

// Waits for a process that is not our child to end: its pidfd becomes readable when it exits.
TEST(DaemonNubrexd, IsUsableWhenItReturnsRefusesASecondInstanceAndCleansUpOnSigterm)
{
    fs::path requestLog = testsupport::sandbox().base / "requests.log";
    auto args = daemonArgs();
    args.insert(args.end(), {"--request-log", requestLog.string()});
    auto started = run(args);
    ASSERT_EQ(started.exitCode, 0) << started.output;
    pid_t pid = readPidFile();
    ASSERT_GT(pid, 0);

    Client client;
    EXPECT_EQ(client.devices->presentDevices(sim::kAudioInterfaceClass)->deviceCount(), 1u);
    EXPECT_EQ(client.write32(sim::kSetKaraoke, 1, 3), platform::kStatusSuccess);
    EXPECT_EQ(client.read32(sim::kSetKaraoke, 1), 3);
    {
        std::ifstream in(requestLog);
        std::string first, second;
        ASSERT_TRUE(std::getline(in, first) && std::getline(in, second));
        EXPECT_EQ(nlohmann::json::parse(first)["dir"], "set");
        EXPECT_EQ(nlohmann::json::parse(second)["value"], "03000000");
    }

    auto second = run(daemonArgs());
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.output.find("already running"), std::string::npos) << second.output;
    EXPECT_EQ(readPidFile(), pid) << "the second instance must not touch the first one's pid file";
    EXPECT_EQ(client.read32(sim::kSetKaraoke, 1), 3);

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(pid));
    const fs::path& runtime = testsupport::sandbox().runtime;
    EXPECT_FALSE(fs::exists(runtime / "nubrexd.pid"));
    EXPECT_FALSE(fs::exists(runtime / "control.sock"));
    EXPECT_TRUE(fs::is_empty(runtime / "devices"));
    EXPECT_FALSE(client.devices->open(kWavePath));

    // The state written while it ran is there for the next start.
    ASSERT_EQ(run(daemonArgs()).exitCode, 0);
    EXPECT_EQ(client.read32(sim::kSetKaraoke, 1), 3);
    pid = readPidFile();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(pid));
}

// A datagram socket standing in for the service manager's notification socket: a path in the
// sandbox, or an abstract name (written with a leading '@' in NOTIFY_SOCKET).
struct NotifySocket {
    platform::UniqueFd fd;
    std::string name;

    explicit NotifySocket(bool abstract) : fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = abstract ? "ostrel-notify-" + std::to_string(::getpid())
                                          : (testsupport::sandbox().base / "notify.sock").string();
        std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
        EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), length), 0) << std::strerror(errno);
        name = abstract ? "@" + path : path;
    }

    // The first datagram, or "" when none came within a bound for a broken daemon.
    std::string receive()
    {
        pollfd ready{fd.get(), POLLIN, 0};
        if (::poll(&ready, 1, 10000) != 1)
            return {};
        char buffer[256];
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }
};

// As a service: without --machine it serves the installed default machine (in a build tree, the
// source tree's), tells the service manager once the devices are published, and stops cleanly.
TEST(DaemonNubrexd, InTheForegroundServesTheDefaultMachineTellsTheServiceManagerAndStopsOnSigint)
{
    for (bool abstract : {false, true}) {
        NotifySocket notify(abstract);
        testsupport::ScopedEnv notifySocket("NOTIFY_SOCKET", notify.name.c_str());
        Spawned child = spawn(
            {"--runtime-dir", testsupport::sandbox().runtime.string(), "--state", stateFile().string()});
        ASSERT_GT(child.pid, 0);
        EXPECT_EQ(notify.receive(), "READY=1") << notify.name;
        // The first line it prints says what it serves.
        std::string line;
        char c;
        while (::read(child.output, &c, 1) == 1 && c != '\n')
            line.push_back(c);
        EXPECT_NE(line.find("serving " + defaultMachine().string()), std::string::npos) << line;
        Client client;
        EXPECT_EQ(client.read32(sim::kSetKaraoke, 0), 0);

        ASSERT_EQ(::kill(child.pid, SIGINT), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        readAll(child.output);
        EXPECT_FALSE(fs::exists(testsupport::sandbox().runtime / "devices" / "0.json"));
    }
}

// The resident memory of a running process, in KiB; 0 when it cannot be read.
std::size_t residentKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            std::size_t kib = 0;
            in >> kib;
            return kib;
        }
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

TEST(DaemonNubrexd, StaysSmallWhateverValuesClientsWrite)
{
    fs::path requestLog = testsupport::sandbox().base / "requests.log";
    auto args = daemonArgs();
    args.insert(args.end(), {"--request-log", requestLog.string()});
    ASSERT_EQ(run(args).exitCode, 0);
    pid_t pid = readPidFile();
    ASSERT_GT(pid, 0);

    // 1500 writes of the largest value a request may carry: 96 MiB if the log kept them whole.
    RawSocket raw(deviceSocket());
    ASSERT_TRUE(raw.connected());
    const auto ks = platform::wire::KsProperty{sim::kSetKaraoke, 0, sim::kPropertyWrite}.encode();
    std::vector<std::uint8_t> value(platform::wire::kMaxOutput, 0x5A);
    const auto request = platform::wire::encodeRequest(platform::wire::Kind::DeviceControl,
                                                       platform::kIoctlKsProperty, ks, value);
    for (int i = 0; i < 1500; ++i) {
        ASSERT_TRUE(raw.send(request)) << i;
        ASSERT_TRUE(raw.reply(platform::wire::kMaxOutput)) << i;
    }
    // Under the address sanitizer its shadow memory and quarantine of freed blocks count too; the
    // log's own bound still shows in the file below.
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool kResidentMemoryMeansSomething = false;
#else
    constexpr bool kResidentMemoryMeansSomething = true;
#endif
    if (kResidentMemoryMeansSomething) {
        EXPECT_LT(residentKiB(pid), 64u * 1024u);
    }

    // The file keeps the start of each long value and how much was left out.
    std::ifstream in(requestLog);
    std::string line, last;
    while (std::getline(in, line))
        last = line;
    auto entry = nlohmann::json::parse(last, nullptr, false);
    std::string kept;
    for (int i = 0; i < 32; ++i)
        kept += "5a";
    EXPECT_EQ(entry["value"], kept) << last;
    EXPECT_EQ(entry["omitted"], platform::wire::kMaxOutput - 32);

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(pid));
}

// Links planted in the runtime directory at the names of the pid file and of a predictable
// temporary for it are never written through.
TEST(DaemonNubrexd, ThePidFileIsNeverWrittenThroughAPlantedLink)
{
    const fs::path& runtime = testsupport::sandbox().runtime;
    const fs::path victim = testsupport::sandbox().base / "victim";
    std::ofstream(victim) << "precious";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    for (const char* name : {"nubrexd.pid.tmp", ".nubrexd.pid.tmp", "nubrexd.pid"})
        fs::create_symlink(victim, runtime / name);

    auto started = run(daemonArgs());
    ASSERT_EQ(started.exitCode, 0) << started.output;
    const pid_t pid = readPidFile();
    EXPECT_GT(pid, 0);
    EXPECT_FALSE(fs::is_symlink(runtime / "nubrexd.pid"));
    std::string content;
    std::getline(std::ifstream(victim), content);
    EXPECT_EQ(content, "precious");
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(pid));
}

TEST(DaemonNubrexd, RemovesTemporariesAKilledDaemonLeftBehind)
{
    const fs::path& runtime = testsupport::sandbox().runtime;
    const fs::path drivers = testsupport::sandbox().root / "system32" / "drivers";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    fs::create_directories(drivers);
    const fs::path stale[] = {runtime / ".nubrexd.pid.k1LLed", drivers / ".nubrex.sys.k1LLed",
                              stateFile().parent_path() / ".nubrex-state.json.k1LLed"};
    for (const auto& file : stale)
        std::ofstream(file) << "half written";

    auto started = run(daemonArgs());
    ASSERT_EQ(started.exitCode, 0) << started.output;
    for (const auto& file : stale)
        EXPECT_FALSE(fs::exists(file)) << file;
    const pid_t pid = readPidFile();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(pid));
}

// A system root that someone else made, or may write into, is not used at all.
TEST(DaemonNubrexd, RefusesASystemRootOthersCanWriteInto)
{
    const fs::path& root = testsupport::sandbox().root;
    for (auto loose : {fs::perms::group_write, fs::perms::others_write}) {
        fs::create_directories(root);
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec | loose);
        auto refused = run(daemonArgs());
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.output.find(root.string()), std::string::npos) << refused.output;
        EXPECT_NE(refused.output.find("may be written by other users"), std::string::npos) << refused.output;
        EXPECT_FALSE(fs::exists(root / "system32")) << "nothing was written into it";
        EXPECT_FALSE(fs::exists(testsupport::sandbox().runtime / "nubrexd.pid"));
    }
}

// Detached, the daemon's warnings go to nubrexd.log in the runtime directory.
TEST(DaemonNubrexd, ADetachedDaemonLogsASaveThatFailed)
{
    fs::create_directories(stateFile() / "in-the-way");
    auto started = run(daemonArgs());
    ASSERT_EQ(started.exitCode, 0) << started.output;
    const pid_t pid = readPidFile();
    Client client;
    EXPECT_EQ(client.write32(sim::kSetKaraoke, 1, 2), platform::kStatusSuccess);
    RawSocket control(controlSocket());
    ASSERT_TRUE(control.send("{\"op\":\"save-status\"}\n"));
    EXPECT_EQ(nlohmann::json::parse(control.line())["saved"], false);

    const fs::path log = testsupport::sandbox().runtime / "nubrexd.log";
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("cannot write " + stateFile().string()), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ(::lstat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(pid));
}

TEST(DaemonNubrexd, RefusesABadMachineDescriptionAndBadArguments)
{
    fs::path bad = testsupport::fixture("sim/machine-syntax-missing-comma.json");
    sim::LoadError expected;
    ASSERT_FALSE(sim::loadMachine(bad, expected));

    auto refused = run(
        {"--machine", bad.string(), "--runtime-dir", testsupport::sandbox().runtime.string(), "--daemon"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.output, expected.message() + "\n");
    EXPECT_FALSE(fs::exists(testsupport::sandbox().runtime / "devices"));

    // Names that are no description are refused at once, by name; none may hang the start.
    const fs::path folder = testsupport::sandbox().base;
    const fs::path fifo = folder / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path large = folder / "large.json";
    std::ofstream(large) << "{\"devices\": []}" << std::string(sim::kMaxMachineFileSize, ' ');
    const struct {
        fs::path machine;
        std::string output;
    } refusedFiles[] = {
        {"/dev/zero", "/dev/zero: not a regular file\n"},
        {fifo, fifo.string() + ": not a regular file\n"},
        {folder, folder.string() + ": Is a directory\n"},
        {folder / "missing.json", (folder / "missing.json").string() + ": No such file or directory\n"},
        {large, large.string() + ": larger than 1048576 bytes; a machine description is a few KiB\n"},
    };
    for (const auto& c : refusedFiles) {
        auto result =
            run({"--machine", c.machine.string(), "--runtime-dir", testsupport::sandbox().runtime.string()});
        EXPECT_EQ(result.exitCode, 1) << c.machine;
        EXPECT_EQ(result.output, c.output);
    }

    for (const char* timeout : {"0", "soon", "-5", "99999999999999999999"})
        EXPECT_EQ(run({"--machine", defaultMachine().string(), "--idle-timeout-ms", timeout}).exitCode, 2)
            << timeout;
    EXPECT_EQ(run({"--machine"}).exitCode, 2);
    EXPECT_EQ(run({"--machine", defaultMachine().string(), "--bogus"}).exitCode, 2);
    auto help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("Usage: nubrexd [--machine FILE]"), std::string::npos);
    EXPECT_NE(help.output.find("machine, " + defaultMachine().string()), std::string::npos) << help.output;
    auto version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output.rfind("nubrexd ", 0), 0u);
}

// A driver copied away from its installation has no default machine: it says so and how to go on,
// instead of starting without devices.
TEST(DaemonNubrexd, WithoutAnInstalledDefaultMachineAsksForOne)
{
    const fs::path loose = testsupport::sandbox().base / "loose" / "nubrexd";
    fs::create_directories(loose.parent_path());
    fs::copy_file(nubrexd(), loose);
    fs::permissions(loose, fs::perms::owner_all);
    Spawned child = spawn(loose, {"--runtime-dir", testsupport::sandbox().runtime.string()});
    ASSERT_TRUE(waitForExit(child.pid));
    const std::string output = readAll(child.output);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(output.find("name a machine description with --machine FILE"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(testsupport::sandbox().runtime / "devices"));
}

} // namespace

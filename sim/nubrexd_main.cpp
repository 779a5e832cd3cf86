// nubrexd: the simulated audio driver as a program. Publishes the devices of a machine
// description in the runtime directory and serves them until SIGTERM or SIGINT.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "ostrel/version.h"
#include "platform/install_layout.h"
#include "platform/pe_writer.h"
#include "platform/safe_file.h"
#include "platform/service_manager.h"
#include "platform/system.h"
#include "sim/driver_server.h"
#include "sim/log_file.h"
#include "sim/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPidFile = "nubrexd.pid";
constexpr const char* kLogFile = "nubrexd.log";
// The version the control panel shows for the driver file we install.
constexpr platform::FileVersion kDriverFileVersion{0x0005000A, 0x00000E10}; // 5.10.0.3600

// The machine a driver started without --machine serves: the installed default description (in
// a build tree, the source tree's).
fs::path defaultMachineFile()
{
    const fs::path dir = platform::installLayout().machineDir;
    return dir.empty() ? fs::path() : dir / "default.json";
}

std::string usage()
{
    const fs::path defaultMachine = defaultMachineFile();
    return "Usage: nubrexd [--machine FILE] [--runtime-dir DIR] [--state FILE] [--request-log FILE] "
           "[--idle-timeout-ms N] [--daemon]\n"
           "\n"
           "Simulated AC'97 audio driver: publishes the devices of the machine description FILE and\n"
           "answers their property requests. Installs the driver file\n"
           "<system root>/system32/drivers/nubrex.sys (version 5.10.0.3600) when it is missing or "
           "different.\n"
           "Started by the service manager (systemctl --user start nubrexd), it reports itself ready\n"
           "once the devices are published.\n"
           "\n"
           "Options:\n"
           "  --machine FILE         machine description (JSON); default: the installed default\n"
           "                         machine, " +
           (defaultMachine.empty() ? std::string("not found") : defaultMachine.string()) +
           "\n"
           "  --runtime-dir DIR      where devices are published (default: $OSTREL_RUNTIME_DIR,\n"
           "                         $XDG_RUNTIME_DIR/ostrel or /tmp/ostrel-UID)\n"
           "  --state FILE           persistent driver state (default: <system root>/nubrex-state.json)\n"
           "  --request-log FILE     append every property request to FILE, one JSON object per line\n"
           "  --idle-timeout-ms N    close a connection that stays silent for N milliseconds (default\n"
           "                         5000; connections holding a mixer open are kept)\n"
           "  --daemon               detach; returns once the devices are published and writes\n"
           "                         nubrexd.pid in the runtime directory; warnings then go to\n"
           "                         nubrexd.log there (kept to 1 MiB, the older part in nubrexd.log.1)\n"
           "  --help, --version\n";
}

struct Options {
    fs::path machine;
    fs::path runtimeDir;
    fs::path stateFile;
    fs::path requestLog;
    std::optional<std::chrono::milliseconds> idleTimeout;
    bool daemon = false;
};

constexpr std::int64_t kMaxIdleTimeoutMs = 24 * 60 * 60 * 1000;

std::optional<std::chrono::milliseconds> parseMilliseconds(std::string_view text)
{
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxIdleTimeoutMs)
        return std::nullopt;
    return std::chrono::milliseconds(value);
}

// nullopt after printing what is wrong; `exitCode` tells how to end for --help/--version.
std::optional<Options> parseArguments(int argc, char** argv, int& exitCode)
{
    Options options;
    exitCode = 2;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](fs::path& out) {
            if (i + 1 >= argc) {
                std::cerr << "nubrexd: " << arg << " needs a value\n" << usage();
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << usage();
            exitCode = 0;
            return std::nullopt;
        }
        if (arg == "--version") {
            std::cout << "nubrexd " << ostrel::kSuiteVersion << '\n';
            exitCode = 0;
            return std::nullopt;
        }
        if (arg == "--daemon") {
            options.daemon = true;
        } else if (arg == "--machine") {
            if (!value(options.machine))
                return std::nullopt;
        } else if (arg == "--runtime-dir") {
            if (!value(options.runtimeDir))
                return std::nullopt;
        } else if (arg == "--state") {
            if (!value(options.stateFile))
                return std::nullopt;
        } else if (arg == "--request-log") {
            if (!value(options.requestLog))
                return std::nullopt;
        } else if (arg == "--idle-timeout-ms") {
            fs::path text;
            if (!value(text))
                return std::nullopt;
            options.idleTimeout = parseMilliseconds(text.native());
            if (!options.idleTimeout) {
                std::cerr << "nubrexd: --idle-timeout-ms needs a whole number of milliseconds from 1 to "
                          << kMaxIdleTimeoutMs << '\n';
                return std::nullopt;
            }
        } else {
            std::cerr << "nubrexd: unknown argument " << arg << '\n' << usage();
            return std::nullopt;
        }
    }
    if (options.machine.empty()) {
        options.machine = defaultMachineFile();
        std::error_code ec;
        if (options.machine.empty() || !fs::is_regular_file(options.machine, ec)) {
            std::cerr << "nubrexd: no --machine given, and the installed default machine "
                      << (options.machine.empty() ? std::string("cannot be located")
                                                  : options.machine.string() + " is missing")
                      << "; name a machine description with --machine FILE\n";
            exitCode = 1;
            return std::nullopt;
        }
    }
    if (options.runtimeDir.empty())
        options.runtimeDir = platform::runtimeDir();
    if (options.stateFile.empty())
        options.stateFile = platform::systemRoot() / "nubrex-state.json";
    // The daemon changes to / once detached.
    std::error_code ec;
    for (fs::path* path : {&options.runtimeDir, &options.stateFile, &options.requestLog})
        if (!path->empty())
            *path = fs::absolute(*path, ec);
    return options;
}

// Splits off the daemon. Returns in the daemon with `ready` the descriptor to report readiness
// on; the original process never returns: it exits 0 once the daemon reports ready, 1 when the
// daemon ends without doing so (it has printed why).
void detach(int& ready)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        std::cerr << "nubrexd: cannot create a pipe: " << std::strerror(errno) << '\n';
        std::exit(1);
    }
    std::cout.flush();
    pid_t child = ::fork();
    if (child < 0) {
        std::cerr << "nubrexd: cannot fork: " << std::strerror(errno) << '\n';
        std::exit(1);
    }
    if (child > 0) {
        ::close(pipeFds[1]);
        char byte = 0;
        ssize_t n;
        do
            n = ::read(pipeFds[0], &byte, 1);
        while (n < 0 && errno == EINTR);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::exit(n == 1 ? 0 : 1);
    }
    ::close(pipeFds[0]);
    ::setsid();
    // The second fork makes sure the daemon can never acquire a controlling terminal.
    pid_t daemon = ::fork();
    if (daemon < 0)
        std::_Exit(1);
    if (daemon > 0)
        std::_Exit(0);
    [[maybe_unused]] int rc = ::chdir("/");
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0)
        ::dup2(null, STDIN_FILENO);
    ready = pipeFds[1];
}

void silenceOutput()
{
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return;
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
}

bool writePidFile(const fs::path& file)
{
    return !platform::replaceFile(file, std::to_string(::getpid()) + "\n", platform::kPrivateFileMode);
}

// The real driver comes with its file in the system folder, carrying its version resource.
// Rewritten only when missing or different, and atomically, so a reader never sees half a file.
void installDriverFile(const fs::path& file, const std::function<void(std::string_view)>& report)
{
    auto image = platform::buildVersionImage(platform::driverVersionImage(kDriverFileVersion));
    if (platform::installFile(file, image) == platform::InstallResult::Failed)
        report("cannot install " + file.string());
}

} // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    auto options = parseArguments(argc, argv, exitCode);
    if (!options)
        return exitCode;

    sim::LoadError loadError;
    auto machine = sim::loadMachine(options->machine, loadError);
    if (!machine) {
        std::cerr << loadError.message() << '\n';
        return 1;
    }

    // Everything below the system root is this user's: a root someone else made (the /tmp
    // fallback without HOME) or may write into is not used at all.
    std::string rootError;
    if (!platform::checkSystemRoot(rootError)) {
        std::cerr << "nubrexd: " << rootError << '\n';
        return 1;
    }
    std::error_code ec;
    const fs::path driverFile =
        fs::absolute(platform::systemRoot() / "system32" / "drivers" / "nubrex.sys", ec);

    // Detached, standard error goes nowhere: warnings (a setting that could not be saved, a bad
    // state file) go to a log in the runtime directory instead.
    sim::LogFile log(options->runtimeDir / kLogFile);
    if (options->daemon) {
        std::string logError;
        if (!platform::ensurePrivateDir(options->runtimeDir)) {
            std::cerr << "nubrexd: the runtime directory " << options->runtimeDir.string()
                      << " cannot be made private (mode 0700, owned by this user, not writable by others)\n";
            return 1;
        }
        if (!log.open(logError)) {
            std::cerr << "nubrexd: " << logError << '\n';
            return 1;
        }
    }
    const std::function<void(std::string_view)> report = [&log,
                                                          daemon = options->daemon](std::string_view text) {
        if (daemon)
            log.write(text);
        std::cerr << "nubrexd: " << text << '\n';
    };

    int ready = -1;
    if (options->daemon)
        detach(ready);

    // Signals are taken by sigwait below; the server thread must never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    sim::ServerOptions serverOptions;
    serverOptions.stateFile = options->stateFile;
    serverOptions.requestLogFile = options->requestLog;
    if (options->idleTimeout)
        serverOptions.idleTimeout = *options->idleTimeout;
    serverOptions.report = report;
    sim::DriverServer server(std::move(*machine), options->runtimeDir, serverOptions);
    if (!server.start()) {
        report(server.error());
        return 1;
    }
    // We hold the runtime directory's lock now: temporaries beside our files were left by a
    // server that was killed while writing.
    fs::path pidFile = options->runtimeDir / kPidFile;
    for (const fs::path& file : {driverFile, pidFile})
        platform::removeStaleTemporaries(file);
    installDriverFile(driverFile, report);

    if (options->daemon) {
        if (!writePidFile(pidFile)) {
            report("cannot write " + pidFile.string());
            server.stop();
            return 1;
        }
        char byte = 1;
        [[maybe_unused]] auto n = ::write(ready, &byte, 1);
        ::close(ready);
        silenceOutput();
    } else {
        std::cout << "nubrexd: serving " << options->machine.string() << " in "
                  << options->runtimeDir.string() << std::endl;
        // Under the service manager (Type=notify), units after ours start now.
        if (platform::notifyServiceReady() == platform::ServiceNotify::Failed)
            report("cannot tell the service manager that the driver is ready");
    }

    int signal = 0;
    while (sigwait(&stopSignals, &signal) != 0) {
    }
    server.stop();
    if (options->daemon)
        ::unlink(pidFile.c_str());
    return 0;
}

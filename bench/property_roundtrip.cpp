// The cost of one property request as the driver control library makes it (open the interface
// path, one device control, close), next to the cheapest thing a Unix socket can do: connect,
// send the same bytes to an echo server, read a reply of the same size, close.
//
// Headline: across processes, as programs meet the driver: nubrexd runs as a process of its own
// and the echo server in another. For comparison the same pair with both servers on a thread of
// this program (what the transport costs without the switch to another process).

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "daemon_process.h"
#include "echo_server.h"
#include "platform/device_protocol.h"
#include "platform/devices.h"
#include "sim/driver_server.h"
#include "sim/machine.h"
#include "sim/property_sets.h"

namespace {

namespace echo = bench::echo;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Many short rounds, the paths alternating: on a shared machine the best round of each is the
// one least disturbed by everything else running, and alternating exposes all of them alike.
constexpr int kRounds = 40;
constexpr int kRequestsPerRound = 500;
// The echo server on a thread of this program.
class EchoThread {
public:
    explicit EchoThread(fs::path path) : path_(std::move(path)), listener_(echo::listenAt(path_, 64))
    {
        thread_ = std::thread([this] { echo::serveEchoes(listener_, stop_); });
    }

    ~EchoThread()
    {
        stop_ = true;
        int fd = echo::connectTo(path_); // wakes the accept
        if (fd >= 0)
            ::close(fd);
        thread_.join();
        ::close(listener_);
        ::unlink(path_.c_str());
    }

private:
    fs::path path_;
    int listener_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// One request through the driver control library, and the bare socket counterpart.
using Once = std::function<bool()>;

// Empty when the driver published no device.
Once propertyRequest(platform::Devices& devices)
{
    auto list = devices.presentDevices(sim::kAudioInterfaceClass);
    if (!list || list->deviceCount() == 0)
        return {};
    std::string path = *list->interfacePath(0, 0);
    std::transform(path.begin(), path.end(), path.begin(), [](char c) { return std::toupper(c); });
    const auto ks = platform::wire::KsProperty{sim::kSetKaraoke, 1, sim::kPropertyRead}.encode();
    return [&devices, path, ks] {
        auto handle = devices.open(path);
        std::uint8_t value[4] = {};
        std::uint32_t returned = 0;
        return handle && handle->control(platform::kIoctlKsProperty, ks, value, returned) == 0;
    };
}

Once bareRoundTrip(const fs::path& path)
{
    return [path] { return echo::roundTrip(path); };
}

// Requests per second of one round of `once`; 0 when a request failed.
double rate(const Once& once)
{
    auto start = Clock::now();
    for (int i = 0; i < kRequestsPerRound; ++i)
        if (!once())
            return 0;
    std::chrono::duration<double> elapsed = Clock::now() - start;
    return kRequestsPerRound / elapsed.count();
}

struct Path {
    const char* what;
    Once once;
    double best = 0;
};

int run(const fs::path& base)
{
    const fs::path machineFile = fs::path(OSTREL_SOURCE_DIR) / "sim" / "machines" / "default.json";
    fs::create_directories(base / "process");

    // The processes first, while this program has a single thread.
    bench::DaemonProcess daemon;
    if (!daemon.start(machineFile, base / "process"))
        return 1;
    echo::EchoProcess echoProcess(base / "echo-process.sock", 64);

    sim::LoadError error;
    auto machine = sim::loadMachine(machineFile, error);
    if (!machine) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return 1;
    }
    sim::DriverServer server(std::move(*machine), base / "thread");
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", server.error().c_str());
        return 1;
    }
    EchoThread echoThread(base / "echo-thread.sock");

    auto processDevices = platform::makeRuntimeDirDevices(daemon.runtimeDir());
    auto threadDevices = platform::makeRuntimeDirDevices(base / "thread");
    Path paths[] = {
        {"property request to nubrexd (open, control, close)", propertyRequest(*processDevices)},
        {"bare socket to an echo process (connect, send, receive, close)",
         bareRoundTrip(base / "echo-process.sock")},
        {"property request, driver on a thread here", propertyRequest(*threadDevices)},
        {"bare socket, echo server on a thread here", bareRoundTrip(base / "echo-thread.sock")},
    };
    for (Path& path : paths)
        if (!path.once || rate(path.once) == 0) { // also the warm-up
            std::fprintf(stderr, "%s: failed\n", path.what);
            return 1;
        }
    for (int round = 0; round < kRounds; ++round)
        for (Path& path : paths)
            path.best = std::max(path.best, rate(path.once));

    for (const Path& path : paths)
        std::printf("%s: %.0f round trips/s\n", path.what, path.best);
    std::printf("figure property-roundtrip %.0f requests/s\n", paths[0].best);
    std::printf("figure property-roundtrip-ratio %.2f ratio\n", paths[1].best / paths[0].best);
    std::printf("figure property-roundtrip-in-process %.0f requests/s\n", paths[2].best);
    std::printf("figure property-roundtrip-in-process-ratio %.2f ratio\n", paths[3].best / paths[2].best);
    return 0;
}

} // namespace

int main()
{
    std::string pattern = (fs::temp_directory_path() / "bench-roundtrip-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path base = pattern;
    const int status = run(base);
    std::error_code ec;
    fs::remove_all(base, ec);
    return status;
}

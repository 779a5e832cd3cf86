// nubrexd under many clients at once: 256 threads of this program each make property requests
// through the driver control library (open, one device control, close) as fast as they are
// answered, and every request's latency is kept. The reference is the cheapest server there is
// for the same traffic: one thread in a process of its own that accepts, reads a request of the
// same size, answers and closes, one connection after the other, under the same 256 clients.
//
// What matters is the tail: with everyone queueing, the median is the server's throughput, the
// 99th percentile says whether some clients wait much longer than others. Rounds alternate
// between the two servers so that whatever else runs on the machine disturbs both alike.

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cctype>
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
#include "sim/machine.h"
#include "sim/property_sets.h"

namespace {

namespace echo = bench::echo;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 256;
constexpr int kRounds = 6; // per server, alternating
constexpr int kRequestsPerClient = 20;
// One client's request, made again and again; false when it failed.
using Once = std::function<bool()>;

Once propertyRequest(const fs::path& runtimeDir)
{
    std::shared_ptr<platform::Devices> devices = platform::makeRuntimeDirDevices(runtimeDir);
    auto list = devices->presentDevices(sim::kAudioInterfaceClass);
    if (!list || list->deviceCount() == 0)
        return {};
    std::string path = *list->interfacePath(0, 0);
    const auto ks = platform::wire::KsProperty{sim::kSetKaraoke, 1, sim::kPropertyRead}.encode();
    return [devices, path, ks] {
        auto handle = devices->open(path);
        std::uint8_t value[4] = {};
        std::uint32_t returned = 0;
        return handle && handle->control(platform::kIoctlKsProperty, ks, value, returned) == 0;
    };
}

Once bareRoundTrip(const fs::path& path)
{
    return [path] { return echo::roundTrip(path); };
}

// CPU time a process has used so far.
double cpuSeconds(pid_t pid)
{
    clockid_t clock;
    timespec used{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0)
        return 0;
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

struct Server {
    const char* what;
    pid_t pid;
    std::vector<Once> clients; // one per client thread
    std::vector<double> latenciesUs;
    double cpu = 0; // the server's CPU seconds over the measured rounds
    std::atomic<int> failures{0};
};

// Every client thread makes its requests at once; latencies land in the server's list.
void round(Server& server)
{
    std::vector<std::vector<double>> perClient(server.clients.size());
    std::barrier start(static_cast<std::ptrdiff_t>(server.clients.size()));
    std::vector<std::thread> threads;
    for (std::size_t c = 0; c < server.clients.size(); ++c)
        threads.emplace_back([&, c] {
            start.arrive_and_wait();
            for (int i = 0; i < kRequestsPerClient; ++i) {
                const auto before = Clock::now();
                if (!server.clients[c]())
                    ++server.failures;
                perClient[c].push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - before).count());
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& list : perClient)
        server.latenciesUs.insert(server.latenciesUs.end(), list.begin(), list.end());
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

int run(const fs::path& base)
{
    const fs::path machineFile = fs::path(OSTREL_SOURCE_DIR) / "sim" / "machines" / "default.json";
    fs::create_directories(base / "daemon");
    // The processes first, while this program has a single thread.
    bench::DaemonProcess daemon;
    if (!daemon.start(machineFile, base / "daemon"))
        return 1;
    const fs::path echoPath = base / "echo.sock";
    echo::EchoProcess echoServer(echoPath, SOMAXCONN);

    Server servers[] = {{"nubrexd, property requests through the library", daemon.pid(), {}, {}},
                        {"one-thread echo process, bare sockets", echoServer.pid(), {}, {}}};
    for (int c = 0; c < kClients; ++c) {
        servers[0].clients.push_back(propertyRequest(daemon.runtimeDir()));
        servers[1].clients.push_back(bareRoundTrip(echoPath));
        if (!servers[0].clients.back()) {
            std::fprintf(stderr, "nubrexd published no device\n");
            return 1;
        }
    }
    for (Server& server : servers) { // warm-up
        round(server);
        server.latenciesUs.clear();
    }
    for (int r = 0; r < kRounds; ++r)
        for (Server& server : servers) {
            const double before = cpuSeconds(server.pid);
            round(server);
            server.cpu += cpuSeconds(server.pid) - before;
        }

    for (const Server& server : servers) {
        if (server.failures > 0) {
            std::fprintf(stderr, "%s: %d requests failed\n", server.what, server.failures.load());
            return 1;
        }
        std::printf("%s, %d clients: median %.0f us, p99 %.0f us, worst %.0f us; server CPU %.1f us a "
                    "request\n",
                    server.what, kClients, percentile(server.latenciesUs, 0.5),
                    percentile(server.latenciesUs, 0.99), percentile(server.latenciesUs, 1.0),
                    server.cpu * 1e6 / static_cast<double>(server.latenciesUs.size()));
    }
    const double p99 = percentile(servers[0].latenciesUs, 0.99);
    std::printf("figure driver-clients-256-median %.2f ms\n", percentile(servers[0].latenciesUs, 0.5) / 1000);
    std::printf("figure driver-clients-256-p99 %.2f ms\n", p99 / 1000);
    std::printf("figure driver-clients-256-echo-p99 %.2f ms\n",
                percentile(servers[1].latenciesUs, 0.99) / 1000);
    std::printf("figure driver-clients-256-p99-ratio %.2f ratio\n",
                p99 / percentile(servers[1].latenciesUs, 0.99));
    return 0;
}

} // namespace

int main()
{
    std::string pattern = (fs::temp_directory_path() / "bench-clients-XXXXXX").string();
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

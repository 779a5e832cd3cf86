// The cost of one property request as the driver control library makes it (open the interface
// path, one device control, close) against the simulated driver running in-process, next to
// the cheapest thing a Unix socket can do: connect, send the same bytes to an echo server, read
// a reply of the same size, close. Both servers run on their own thread in this process.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/device_protocol.h"
#include "platform/devices.h"
#include "sim/driver_server.h"
#include "sim/machine.h"
#include "sim/property_sets.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Many short rounds, the two paths alternating: on a shared machine the best round of each is
// the one least disturbed by everything else running, and alternating exposes both alike.
constexpr int kRounds = 40;
constexpr int kRequestsPerRound = 500;
// What a 4-byte property read puts on the wire each way.
constexpr std::size_t kRequestBytes =
    platform::wire::kRequestHeaderSize + platform::wire::kKsPropertySize + 4;
constexpr std::size_t kReplyBytes = platform::wire::kReplyHeaderSize + 4;

sockaddr_un addressOf(const fs::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

bool transfer(int fd, void* data, std::size_t size, bool sending)
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        ssize_t n = sending ? ::send(fd, bytes, size, MSG_NOSIGNAL) : ::recv(fd, bytes, size, 0);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Accepts one connection at a time, reads one request, answers, closes.
class EchoServer {
public:
    explicit EchoServer(fs::path path) : path_(std::move(path))
    {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        auto address = addressOf(path_);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 64) != 0) {
            std::perror("echo server");
            std::exit(1);
        }
        thread_ = std::thread([this] { serve(); });
    }

    ~EchoServer()
    {
        stop_ = true;
        int fd = connect(); // wakes the accept
        if (fd >= 0)
            ::close(fd);
        thread_.join();
        ::close(listener_);
        ::unlink(path_.c_str());
    }

    int connect() const
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        auto address = addressOf(path_);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

private:
    void serve()
    {
        std::vector<std::uint8_t> request(kRequestBytes), reply(kReplyBytes);
        while (!stop_) {
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            if (transfer(fd, request.data(), request.size(), false))
                transfer(fd, reply.data(), reply.size(), true);
            ::close(fd);
        }
    }

    fs::path path_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Requests per second of one round of `once`.
template <typename F> double rate(F once)
{
    auto start = Clock::now();
    for (int i = 0; i < kRequestsPerRound; ++i)
        if (!once()) {
            std::fprintf(stderr, "a request failed\n");
            std::exit(1);
        }
    std::chrono::duration<double> elapsed = Clock::now() - start;
    return kRequestsPerRound / elapsed.count();
}

} // namespace

int main()
{
    std::string pattern = (fs::temp_directory_path() / "bench-roundtrip-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    fs::path base = pattern;
    fs::path runtime = base / "run";

    sim::LoadError error;
    auto machine = sim::loadMachine(fs::path(OSTREL_SOURCE_DIR) / "sim" / "machines" / "default.json", error);
    if (!machine) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return 1;
    }
    double property = 0;
    double bare = 0;
    {
        sim::DriverServer server(*machine, runtime);
        if (!server.start()) {
            std::fprintf(stderr, "%s\n", server.error().c_str());
            return 1;
        }
        EchoServer echo(base / "echo.sock");

        auto devices = platform::makeRuntimeDirDevices(runtime);
        auto list = devices->presentDevices(sim::kAudioInterfaceClass);
        if (!list || list->deviceCount() == 0) {
            std::fprintf(stderr, "the driver published no device\n");
            return 1;
        }
        std::string path = *list->interfacePath(0, 0);
        std::transform(path.begin(), path.end(), path.begin(), [](char c) { return std::toupper(c); });
        auto ks = platform::wire::KsProperty{sim::kSetKaraoke, 1, sim::kPropertyRead}.encode();

        auto propertyOnce = [&] {
            auto handle = devices->open(path);
            std::uint8_t value[4] = {};
            std::uint32_t returned = 0;
            return handle && handle->control(platform::kIoctlKsProperty, ks, value, returned) == 0;
        };
        auto bareOnce = [&] {
            int fd = echo.connect();
            if (fd < 0)
                return false;
            std::uint8_t request[kRequestBytes] = {};
            std::uint8_t reply[kReplyBytes];
            bool ok = transfer(fd, request, sizeof request, true) && transfer(fd, reply, sizeof reply, false);
            ::close(fd);
            return ok;
        };
        rate(propertyOnce); // warm-up
        rate(bareOnce);
        for (int round = 0; round < kRounds; ++round) {
            property = std::max(property, rate(propertyOnce));
            bare = std::max(bare, rate(bareOnce));
        }
    }
    std::error_code ec;
    fs::remove_all(base, ec);

    std::printf("property request (open, control, close): %.0f requests/s\n", property);
    std::printf("bare socket round trip (connect, send, receive, close): %.0f round trips/s\n", bare);
    std::printf("figure property-roundtrip %.0f requests/s\n", property);
    std::printf("figure property-roundtrip-ratio %.2f ratio\n", bare / property);
    return 0;
}

#pragma once
// The reference of the driver transport benches: a bare Unix-socket echo that answers a property
// read's request bytes with a reply's bytes, one connection at a time on one thread, as the
// least any driver process could do per request; and the bare client round trip to it.

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/device_protocol.h"

namespace bench::echo {

// What a 4-byte property read puts on the wire each way.
inline constexpr std::size_t kRequestBytes =
    platform::wire::kRequestHeaderSize + platform::wire::kKsPropertySize + 4;
inline constexpr std::size_t kReplyBytes = platform::wire::kReplyHeaderSize + 4;

inline sockaddr_un addressOf(const std::filesystem::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// Sends or receives exactly `size` bytes; false when the peer went or failed.
inline bool transfer(int fd, void* data, std::size_t size, bool sending)
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = sending ? ::send(fd, bytes, size, MSG_NOSIGNAL) : ::recv(fd, bytes, size, 0);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A listening socket at `path` with a queue of `backlog`; ends the program when it cannot.
inline int listenAt(const std::filesystem::path& path, int backlog)
{
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, backlog) != 0) {
        std::perror("echo server");
        std::exit(1);
    }
    return listener;
}

// Accepts one connection at a time, reads one request, answers, closes; until `stop`.
inline void serveEchoes(int listener, const std::atomic<bool>& stop)
{
    std::vector<std::uint8_t> request(kRequestBytes), reply(kReplyBytes);
    while (!stop) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        if (transfer(fd, request.data(), request.size(), false))
            transfer(fd, reply.data(), reply.size(), true);
        ::close(fd);
    }
}

// A connected socket to `path`, or -1.
inline int connectTo(const std::filesystem::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One bare round trip: connect, send a request's bytes, read a reply's, close.
inline bool roundTrip(const std::filesystem::path& path)
{
    const int fd = connectTo(path);
    if (fd < 0)
        return false;
    std::uint8_t request[kRequestBytes] = {};
    std::uint8_t reply[kReplyBytes];
    const bool ok = transfer(fd, request, sizeof request, true) && transfer(fd, reply, sizeof reply, false);
    ::close(fd);
    return ok;
}

// The echo server in a process of its own, listening before it is forked so it is ready at once;
// killed when the object goes. Fork it before this program starts any thread.
class EchoProcess {
public:
    EchoProcess(const std::filesystem::path& path, int backlog)
    {
        const int listener = listenAt(path, backlog);
        pid_ = ::fork();
        if (pid_ == 0) {
            static const std::atomic<bool> never{false};
            serveEchoes(listener, never);
            ::_exit(0);
        }
        ::close(listener);
        if (pid_ < 0) {
            std::perror("fork");
            std::exit(1);
        }
    }
    EchoProcess(const EchoProcess&) = delete;
    EchoProcess& operator=(const EchoProcess&) = delete;

    ~EchoProcess()
    {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

} // namespace bench::echo

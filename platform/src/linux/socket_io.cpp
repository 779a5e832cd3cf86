#include "socket_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {
namespace {

bool waitFor(int fd, short events, std::chrono::milliseconds timeout)
{
    pollfd entry{fd, events, 0};
    int rc;
    do
        rc = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    while (rc < 0 && errno == EINTR);
    return rc > 0;
}

// Moves the whole of `bytes` with `step` (one non-blocking send or recv, returning what it
// moved), going on after short transfers and interruptions and waiting for `events` when the
// socket has nothing to give or no room to take.
template <class Byte, class Step>
bool transferAll(int fd, std::span<Byte> bytes, short events, std::chrono::milliseconds timeout, Step step)
{
    while (!bytes.empty()) {
        const ssize_t n = step(bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, events, timeout))
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

int connectRetrying(int fd, const sockaddr_un& address)
{
    int rc;
    do
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// The rare case of a full queue: a non-blocking connect gives up at once, a blocking one waits
// for room as long as the send timeout allows. The socket is made non-blocking again after.
StreamConnection connectWaitingForRoom(const sockaddr_un& address, std::chrono::milliseconds timeout)
{
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd)
        return {UniqueFd(), Reach::Absent};
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    timeval limit{static_cast<time_t>(seconds.count()),
                  static_cast<suseconds_t>(std::chrono::microseconds(timeout - seconds).count())};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (connectRetrying(fd.get(), address) != 0) {
        const bool busy = errno == EAGAIN || errno == EWOULDBLOCK || errno == ETIMEDOUT;
        return {UniqueFd(), busy ? Reach::Busy : Reach::Absent};
    }
    if (::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK) != 0)
        return {UniqueFd(), Reach::Absent};
    return {std::move(fd), Reach::Connected};
}

} // namespace

StreamConnection connectStream(const std::filesystem::path& path, std::chrono::milliseconds timeout)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.size() >= sizeof(address.sun_path))
        return {UniqueFd(), Reach::Absent};
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd)
        return {UniqueFd(), Reach::Absent};
    // A local stream connect never completes later: it is taken now or the queue is full.
    if (connectRetrying(fd.get(), address) == 0)
        return {std::move(fd), Reach::Connected};
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return connectWaitingForRoom(address, timeout);
    return {UniqueFd(), Reach::Absent};
}

bool sendAll(int fd, std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout)
{
    return transferAll(fd, bytes, POLLOUT, timeout, [fd](const std::uint8_t* data, std::size_t size) {
        return ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    });
}

bool receiveAll(int fd, std::span<std::uint8_t> bytes, std::chrono::milliseconds timeout)
{
    return transferAll(fd, bytes, POLLIN, timeout, [fd](std::uint8_t* data, std::size_t size) {
        return ::recv(fd, data, size, MSG_DONTWAIT);
    });
}

ssize_t receiveSome(int fd, std::span<std::uint8_t> bytes, std::chrono::milliseconds timeout)
{
    for (;;) {
        const ssize_t n = ::recv(fd, bytes.data(), bytes.size(), MSG_DONTWAIT);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(fd, POLLIN, timeout))
            return -1;
    }
}

bool awaitReadable(int fd, std::chrono::milliseconds timeout)
{
    return waitFor(fd, POLLIN, timeout);
}

} // namespace platform

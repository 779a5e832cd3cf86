#include "socket_io.h"

#include <sys/socket.h>

#include <cerrno>

namespace platform {
namespace {

// Moves the whole of `bytes` with `step` (one send or recv, returning what it moved), going on
// after short transfers and interruptions.
template <class Byte, class Step> bool transferAll(std::span<Byte> bytes, Step step)
{
    while (!bytes.empty()) {
        const ssize_t n = step(bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

bool sendAll(int fd, std::span<const std::uint8_t> bytes)
{
    return transferAll(bytes, [fd](const std::uint8_t* data, std::size_t size) {
        return ::send(fd, data, size, MSG_NOSIGNAL);
    });
}

bool receiveAll(int fd, std::span<std::uint8_t> bytes)
{
    return transferAll(bytes,
                       [fd](std::uint8_t* data, std::size_t size) { return ::recv(fd, data, size, 0); });
}

} // namespace platform

#pragma once
// Stream sockets to a local driver. connectStream() hands out non-blocking sockets and the
// transfers below wait for them with poll() bounded by a timeout, so a driver that stops
// answering cannot hang its caller for ever. The timeout costs nothing until there is something
// to wait for: a socket timeout option would be two more system calls on every connection, and
// a request opens a connection of its own. Transfers go on after short transfers and
// interruptions; writing to a peer that hung up fails instead of raising SIGPIPE.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <sys/types.h>

#include "platform/unique_fd.h"

namespace platform {

// Whether a driver took a connection. Busy: the socket is there and listening but its queue
// stayed full for the whole timeout; Absent: nobody listens there (the driver is gone).
enum class Reach { Connected, Busy, Absent };

struct StreamConnection {
    UniqueFd fd; // non-blocking; empty unless connected
    Reach reach = Reach::Absent;
};

// Connects to the Unix stream socket at `path`. A driver with room in its queue takes the
// connection at once; while the queue is full this waits up to `timeout` for room.
StreamConnection connectStream(const std::filesystem::path& path, std::chrono::milliseconds timeout);

// Sends every byte; false when the connection broke or no room came within `timeout`.
bool sendAll(int fd, std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout);

// Fills every byte; false when the peer closed, the connection broke or a wait for bytes passed
// `timeout`.
bool receiveAll(int fd, std::span<std::uint8_t> bytes, std::chrono::milliseconds timeout);

// Reads what is there, waiting up to `timeout` when nothing is: the byte count, 0 when the peer
// closed, -1 on a broken connection or when the time passed.
ssize_t receiveSome(int fd, std::span<std::uint8_t> bytes, std::chrono::milliseconds timeout);

// Waits up to `timeout` for `fd` to become readable (bytes, an end or an error to collect). Right
// after a request is sent its reply is hardly ever there yet, so waiting first saves a read that
// would only say so.
bool awaitReadable(int fd, std::chrono::milliseconds timeout);

} // namespace platform

#pragma once
// Whole-buffer transfers on a blocking stream socket: a send or recv may move fewer bytes than
// asked, or be interrupted by a signal, so these loop until the buffer is done. Writing to a peer
// that hung up fails instead of raising SIGPIPE.

#include <cstdint>
#include <span>

namespace platform {

// Sends every byte; false when the connection broke or timed out first.
bool sendAll(int fd, std::span<const std::uint8_t> bytes);

// Fills every byte; false when the peer closed, the connection broke or a timeout passed first.
bool receiveAll(int fd, std::span<std::uint8_t> bytes);

} // namespace platform

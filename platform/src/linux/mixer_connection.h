#pragma once
// Connections to a driver's mixer over its device socket (platform/mixer_protocol.h): connect,
// one request and its reply, the capabilities, and opening a mixer (with the event connection
// when notifications are wanted). Used by the runtime-directory mixer backend; each call blocks
// for its requests, bounded by a socket timeout for a driver that stops answering.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/mixer.h"
#include "platform/mixer_protocol.h"
#include "platform/unique_fd.h"

namespace platform::mixer_link {

using Fd = platform::UniqueFd;

// A connected stream socket to `path`, or an empty Fd.
Fd connectSocket(const std::filesystem::path& path);

// One mixer request and its reply. `broken` says the connection can no longer be used.
MixerOutcome<std::vector<std::uint8_t>> exchange(int fd, mixer_wire::Kind kind,
                                                 std::span<const std::uint8_t> input, std::uint32_t capacity,
                                                 bool& broken);

// The capabilities a driver answers on `fd`, if it answers them.
std::optional<MixerCaps> askCaps(int fd);

// A mixer opened on the driver behind a socket: the request connection, the handle id the driver
// gave, and (when subscribing) the event connection, non-blocking.
struct Opened {
    MixerResult result = MixerResult::NoDriver;
    Fd requests;
    std::uint32_t id = 0;
    Fd events;
};

Opened openOn(const std::filesystem::path& socket, bool subscribe);

} // namespace platform::mixer_link

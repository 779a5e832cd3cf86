#pragma once
// The simulated driver's control channel (control.sock in the runtime directory): one JSON
// command per line in, one reply line out. Programs use it for what the simulated machine has
// besides its audio devices (the CD drive) and tools use it to change the machine from outside.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Longest reply line taken; the driver's replies to single commands are a few KiB at most.
inline constexpr std::size_t kMaxControlReply = 256 * 1024;

// Sends `command` (one line, without its newline) and returns the reply line (without its
// newline). nullopt when no driver listens, or it does not answer within `timeout`, or the
// reply is longer than kMaxControlReply. Blocks the calling thread for the exchange.
std::optional<std::string> controlExchange(const std::filesystem::path& runtimeDir, std::string_view command,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(5));

} // namespace platform

#pragma once
// Whether the card's driver is running, and what to tell a user when it is not. The driver
// publishes one node file per device in the runtime directory while it runs; a program that finds
// no driver says so with the same words everywhere (the control-panel host's message box, the
// command-line tools), naming the way to start it.
//
// driverPublished() lists one folder (blocking, no requests to the driver) and never throws.

#include <filesystem>
#include <string_view>

namespace platform {

inline constexpr std::string_view kDriverNotRunningHint =
    "The Ostrel AC97 driver is not running. Start it with: systemctl --user start nubrexd";

// True when a driver has at least one device published in `runtimeDir`.
bool driverPublished(const std::filesystem::path& runtimeDir);

} // namespace platform

#pragma once
// Whether the driver managed to keep its settings: the simulated driver answers this on its
// control channel (control.sock in the runtime directory). A driver without that channel, or one
// that does not answer, tells nothing, and nothing is reported.

#include <filesystem>
#include <optional>
#include <string>

namespace ostrelctl {

// Why the driver's latest save failed; nullopt when it succeeded or nothing is known. Waits for
// the driver's pending save (bounded by a generous timeout for a driver that hangs).
std::optional<std::string> unsavedReason(const std::filesystem::path& runtimeDir);

} // namespace ostrelctl

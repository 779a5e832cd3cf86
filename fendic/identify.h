#pragma once
// Controller identification: ask the probe for each candidate in turn and record the first one
// present under HKLM "SOFTWARE\Ostrel Labs, Inc.".

#include <cstdint>
#include <filesystem>
#include <ostream>

#include "chipsets.h"

namespace iovex {
class Probe;
}
namespace platform {
class Registry;
}

namespace fendic {

inline constexpr std::string_view kMakerKey = "SOFTWARE\\Ostrel Labs, Inc.";

// One query request for `candidate`. True, with `answer` set, when the request succeeded and
// returned exactly 4 bytes; otherwise `answer` is left alone.
bool queryPciId(iovex::Probe& probe, std::uint32_t candidate, std::uint32_t& answer);

// The first candidate whose query answers its own id; the "UNKNOWN" entry when none does or
// when there is no probe (every candidate then counts as absent without a request).
const Chipset& identifyChipset(iovex::Probe* probe);

// Writes "DeviceID" (REG_DWORD) and "ChipsetType" (REG_SZ with its terminating zero). False when
// the key cannot be created (nothing is written then) or a write fails.
bool recordChipset(platform::Registry& registry, const Chipset& chipset);

// Exit statuses of the tool.
inline constexpr int exitOk = 0;
inline constexpr int exitRegistryFailure = 1;

// The whole tool: nothing at all on the 9x family (the registry is not even opened); otherwise
// load the probe over `pciRoot`, identify, and record in the registry under the system root.
// The tool shows nothing and asks nothing, but a record that could not be written is not passed
// off as done: a one-line message goes to `err` and the result is exitRegistryFailure. Otherwise
// exitOk (a missing controller is a result, not a failure).
int run(const std::filesystem::path& pciRoot, std::ostream& err);

} // namespace fendic

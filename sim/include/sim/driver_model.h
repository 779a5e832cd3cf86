#pragma once
// The behaviour of the simulated audio driver: answers property requests from its state.
// Transport-free: the server hands it decoded requests. Not thread-safe; the server serialises
// calls with one lock.

#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/guid.h"
#include "sim/machine.h"

namespace sim {

class DriverModel {
public:
    explicit DriverModel(const Machine& machine);

    // One kernel-streaming property request on device `device` (index into Machine::devices).
    // `flags` is 1 (read) or 2 (write). `value` is the caller's value buffer: read from on a write,
    // filled on a read. Returns 0 on success or a failure status from platform/devices.h, and sets
    // `returned` to the bytes written into `value`. Sizes must match the property exactly.
    std::uint32_t handleProperty(std::size_t device, const platform::Guid& set, std::uint32_t id,
                                 std::uint32_t flags, std::span<std::uint8_t> value, std::uint32_t& returned);

    // True when the last successful request changed state that must be persisted.
    bool takeDirty();

    // Persistent state of every device, and its restore (false, state unchanged, when `state`
    // does not fit this machine).
    nlohmann::json saveState() const;
    bool loadState(const nlohmann::json& state);

    // The test control channel: changes made "from outside" (the S/PDIF input locked at a rate,
    // ...). Returns a JSON reply with "ok": true/false and "error" on failure.
    nlohmann::json control(const nlohmann::json& command);
};

} // namespace sim

#pragma once
// The behaviour of the simulated audio driver: answers property requests from its state.
// Transport-free: the server hands it decoded requests. Not thread-safe; the server serialises
// calls with one lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "dsp/card_state.h"
#include "platform/guid.h"
#include "sim/machine.h"

namespace sim {

// The part of a device's state that the mixer's effect lines show (sim/mixer_model.h). It is not
// kept anywhere else: the lines are views of the driver's properties, so a change through either
// is one change.
struct EffectState {
    bool environmentOn = false;    // the EAX option switch
    std::uint32_t environment = 0; // the listener record's preset index
    bool voiceCancel = false;
    std::int32_t keyShift = 0;
    friend bool operator==(const EffectState&, const EffectState&) = default;
};

class DriverModel {
public:
    explicit DriverModel(const Machine& machine);
    ~DriverModel();
    DriverModel(DriverModel&&) noexcept;
    DriverModel& operator=(DriverModel&&) noexcept;
    DriverModel(const DriverModel&) = delete;
    DriverModel& operator=(const DriverModel&) = delete;

    const Machine& machine() const;

    // One kernel-streaming property request on device `device` (index into Machine::devices).
    // `flags` is 1 (read) or 2 (write). `value` is the caller's value buffer: read from on a write,
    // filled on a read. Returns 0 on success or a failure status from platform/devices.h, and sets
    // `returned` to the bytes written into `value`. Sizes must match the property exactly.
    std::uint32_t handleProperty(std::size_t device, const platform::Guid& set, std::uint32_t id,
                                 std::uint32_t flags, std::span<std::uint8_t> value, std::uint32_t& returned);

    // The effect state of device `device`; nullopt for no such device.
    std::optional<EffectState> effectState(std::size_t device) const;

    // True when a request or command since the previous call changed state that must be
    // persisted (listener, karaoke, EAX switch, AGC, speaker mask, equalizer); clears the flag.
    // S/PDIF input changes and loadState do not count.
    bool takeDirty();

    // The card's effect state as the effects engine follows it, of the device programs talk to:
    // the first with a WAVE interface (else the first device; a machine without devices gives
    // the engine's defaults).
    dsp::CardState cardState() const;

    // Persistent state of every device, and its restore (false, state unchanged, when `state`
    // does not fit this machine).
    nlohmann::json saveState() const;
    bool loadState(const nlohmann::json& state);

    // The test control channel: changes made "from outside" (the S/PDIF input locked at a rate,
    // ...). Returns a JSON reply with "ok": true/false and "error" on failure.
    // Commands (all take "device": index, default 0; see driver_control.cpp for the list):
    //   {"op":"get-state"}                         -> {"ok":true,"state":<saveState()>,"spdif":[...]}
    //   {"op":"spdif-status","value":N}            the S/PDIF status word becomes N now
    //   {"op":"spdif-lock","rate":48000[,"noCopy":true][,"when":"now"|"relock"]}
    //                                              the input locks at that rate now, or on the
    //                                              next relock request ("Auto Lock")
    //   {"op":"spdif-unlock"}                      the input loses its signal
    //   {"op":"set-property","set":"{GUID}","id":N,"value":N or [bytes]}
    //   {"op":"get-property","set":"{GUID}","id":N,"size":N} -> {"ok":true,"value":[bytes]}
    nlohmann::json control(const nlohmann::json& command);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace sim

#pragma once
// What the server does with a decoded request: the model, its persistence and the request log,
// without any sockets. Every call comes from the server thread or, when the server is not
// running, from its owner; the internal lock only guards against the two overlapping.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "dsp/card_state_block.h"
#include "mixer_service.h"
#include "platform/device_protocol.h"
#include "sim/driver_model.h"
#include "sim/driver_server.h"
#include "sim/machine.h"
#include "sim/mixer_model.h"
#include "sim/request_log.h"
#include "state_writer.h"

namespace sim {

class DriverCore {
public:
    DriverCore(const Machine& machine, const ServerOptions& options);

    // Reads the state file into the model, after removing temporaries a killed server left
    // beside it. A bad or mismatched file is reported, renamed with ".corrupt" added (so the next
    // save cannot overwrite it) and ignored.
    void loadState();

    // The reply (header + bytes) to one device request. `reference` is the connection's
    // interface, set by an Open request.
    std::vector<std::uint8_t> handleDeviceRequest(std::size_t device, std::string& reference,
                                                  const platform::wire::Request& request);

    // The reply to one mixer request (platform/mixer_protocol.h) on a connection whose mixer
    // session is `session`.
    std::vector<std::uint8_t> handleMixerRequest(std::size_t device, MixerSession& session,
                                                 const platform::wire::Request& request);
    // The mixer controls whose values changed since the last call, for the server to notify.
    std::vector<MixerChange> takeMixerChanges();

    // Model-level commands of the control channel ("mixer-..." ones go to the mixer model), and
    // "after-request" (see sim/driver_server.h).
    // {"op":"save-status"} waits for pending saves and answers {"ok":true,"saved":bool} with
    // "error" saying why the latest save failed.
    nlohmann::json modelControl(const nlohmann::json& command);

    // Returns once every state change so far is on disk.
    void flushState();

    // The card state block (dsp/card_state_block.h) in `runtimeDir`: created with the effect
    // state now and kept up to date after every request and command until closeCardState(),
    // which marks it gone. A block that cannot be created is reported; the driver works without.
    void openCardState(const std::filesystem::path& runtimeDir);
    void closeCardState();

    RequestLog& log() { return log_; }
    // Thread-safe: the state writer reports from its own thread.
    void report(std::string_view message);

private:
    std::uint32_t open(std::size_t device, std::string& reference, std::span<const std::uint8_t> input);
    std::vector<std::uint8_t> property(std::size_t device, const std::string& reference,
                                       const platform::wire::Request& request);
    void setStateFileAside(const std::string& why);
    nlohmann::json saveStatus();
    // After every request and command, with mutex_ held: publishes the effect state when it
    // changed, and has the model's state written when the last call left it dirty.
    void persistIfDirty();
    // The state file's content; on the state writer's thread, so it takes mutex_.
    std::string stateSnapshot();
    void publishCardState();
    nlohmann::json armTrigger(const nlohmann::json& command);
    // Runs the commands armed for requests of `set`, once each.
    void fireTriggers(const platform::Guid& set);

    // A command to run right after the next request of a property set is answered.
    struct Trigger {
        platform::Guid set;
        nlohmann::json then;
    };

    const Machine& machine_;
    ServerOptions options_;
    std::mutex mutex_;
    std::mutex reportMutex_;
    DriverModel model_;
    // Its values are saved in the state file beside the model's, as "mixers"; its effect lines
    // show the model's effect state.
    MixerModel mixer_;
    MixerService mixerService_{mixer_};
    std::vector<MixerChange> mixerChanges_;
    std::vector<Trigger> triggers_; // guarded by mutex_
    RequestLog log_;
    std::unique_ptr<StateWriter> stateWriter_;              // null when state is not persisted
    std::unique_ptr<dsp::CardStateWriter> cardStateWriter_; // guarded by mutex_; null while closed
    dsp::CardState publishedCardState_;
};

} // namespace sim

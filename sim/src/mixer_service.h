#pragma once
// The mixer requests of a device connection (platform/mixer_protocol.h) answered from the
// MixerModel. What a connection has become (a mixer handle, or the event stream of one) is kept
// in its MixerSession; the server pushes events to the sessions that subscribed.

#include <cstdint>
#include <vector>

#include "platform/device_protocol.h"
#include "sim/mixer_model.h"

namespace sim {

struct MixerSession {
    std::uint32_t handle = 0; // 0: not opened (yet)
    bool events = false;      // the connection carries only events for `handle`
};

class MixerService {
public:
    explicit MixerService(MixerModel& model) : model_(model) {}

    // The reply to one mixer request on a connection of `device`. A value change is appended to
    // `changes`.
    std::vector<std::uint8_t> handle(std::size_t device, MixerSession& session,
                                     const platform::wire::Request& request,
                                     std::vector<MixerChange>& changes);

private:
    MixerModel& model_;
    std::uint32_t nextHandle_ = 1;
};

} // namespace sim

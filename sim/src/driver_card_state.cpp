// The driver's effect state in the form the effects engine reads (dsp/card_state.h).

#include <algorithm>
#include <string_view>

#include "driver_state.h"

namespace sim {
namespace {

// Copies field by field, so a field added to both structures reaches the effects engine only when
// a line is added here.
drvctl::EaxListenerProperties toListenerProperties(const ListenerRecord& r)
{
    drvctl::EaxListenerProperties p;
    p.room = r.room;
    p.roomHF = r.roomHF;
    p.roomRolloffFactor = r.roomRolloffFactor;
    p.decayTime = r.decayTime;
    p.decayHFRatio = r.decayHFRatio;
    p.reflections = r.reflections;
    p.reflectionsDelay = r.reflectionsDelay;
    p.reverb = r.reverb;
    p.reverbDelay = r.reverbDelay;
    p.environment = r.environment;
    p.environmentSize = r.environmentSize;
    p.environmentDiffusion = r.environmentDiffusion;
    p.airAbsorptionHF = r.airAbsorptionHF;
    p.flags = r.flags;
    return p;
}

// The device discovery settles on: the first that offers a wave interface.
std::size_t cardDevice(const Machine& machine)
{
    const auto hasWave = [](const DeviceDesc& device) {
        return std::any_of(device.interfaces.begin(), device.interfaces.end(),
                           [](const InterfaceDesc& i) { return i.reference == std::string_view("WAVE"); });
    };
    // Without a match the answer is index 0, which is also what an empty machine gives; the caller
    // has to check the index before using it.
    const auto found = std::find_if(machine.devices.begin(), machine.devices.end(), hasWave);
    return found == machine.devices.end() ? 0 : std::size_t(found - machine.devices.begin());
}

} // namespace

// Builds a fresh copy on each call, so later property writes show up only in the next one.
dsp::CardState DriverModel::cardState() const
{
    dsp::CardState card;
    const std::size_t device = cardDevice(impl_->machine);
    // With no devices the index 0 equals the size, and the caller gets a default-constructed card.
    // The index was found in the machine description, so the state list must keep the same order.
    if (device >= impl_->devices.size())
        return card;
    const DeviceState& state = impl_->devices[device];
    card.eaxEnable = state.eaxEnable;
    card.listener = toListenerProperties(state.listener);
    card.voiceCancel = state.voiceCancel;
    card.keyShift = state.pitchShift;
    card.agcEnable = state.agcEnable;
    card.speakerMask = state.speakerMask;
    card.equalizer.values = state.equalizer;
    return card;
}

} // namespace sim

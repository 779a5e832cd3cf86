#pragma once
// The simulated driver's mixers: the topology each device's description gives (sim/mixer_topology.h)
// with its line and control ids, and the current control values. Values are the driver's shared
// state: every client sees the same ones, and they are saved with the rest of the driver's state.
// Most are independent of every property (the speaker mask does not move them, nor they it); the
// controls of the effect lines (platform/effect_lines.h) are views of the driver's effect
// properties instead: they show the DriverModel's state and a set on them is the property write
// that means the same, so the card has one effect state whichever road changes it.
//
// Numbering: destination d has line id d; source s of destination d has line id
// (s + 1) << 16 | d. Control ids count from 1 over the whole device in description order
// (a destination's controls, then those of each of its sources, destination by destination).
//
// Transport-free and not thread-safe: the driver serialises calls.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/mixer.h"
#include "platform/mixer_protocol.h"
#include "sim/driver_model.h"
#include "sim/effect_views.h"
#include "sim/machine.h"

namespace sim {

// A control of some device was set to a different value.
struct MixerChange {
    std::size_t device = 0;
    std::uint32_t controlId = 0;
};

class MixerModel {
public:
    // `card` holds the effect state the effect lines show; it must outlive the mixer.
    MixerModel(const Machine& machine, DriverModel& card);
    MixerModel(const MixerModel&) = delete; // controls point into the descriptions it holds
    MixerModel& operator=(const MixerModel&) = delete;

    // Nothing to do with mixers at all: no device of the machine has one.
    bool empty() const;
    bool hasMixer(std::size_t device) const;

    platform::MixerOutcome<platform::MixerCaps> caps(std::size_t device) const;
    platform::MixerOutcome<platform::MixerLine> line(std::size_t device, platform::mixer_wire::LineBy by,
                                                     std::uint32_t a, std::uint32_t b) const;
    platform::MixerOutcome<platform::MixerControl> controlByType(std::size_t device, std::uint32_t lineId,
                                                                 std::uint32_t type) const;
    platform::MixerOutcome<std::vector<platform::MixerControl>> lineControls(std::size_t device,
                                                                             std::uint32_t lineId) const;
    platform::MixerOutcome<std::vector<std::uint32_t>>
    values(std::size_t device, std::uint32_t controlId, std::uint32_t channels, std::uint32_t items) const;
    platform::MixerOutcome<std::vector<platform::MixerListText>>
    listTexts(std::size_t device, std::uint32_t controlId, std::uint32_t channels, std::uint32_t items) const;
    // Sets values as platform::MixerHandle::setValues describes. `changed` tells whether any
    // value differs from before (only then do clients get notified and the state get saved).
    platform::MixerResult setValues(std::size_t device, std::uint32_t controlId, std::uint32_t channels,
                                    std::uint32_t items, std::span<const std::uint32_t> values,
                                    bool& changed);

    // True when a set since the last call changed a value of the mixer's own (a set on an effect
    // line changes the driver's state, which the DriverModel reports).
    bool takeDirty();

    // Appends the effect-line controls whose shown values changed since they were last shown or
    // reported, after a change of the driver's state through its properties.
    void takeEffectLineChanges(std::vector<MixerChange>& changes);

    // {"devices": [null | {"productName": "...", "values": {"<control id>": [values]}}]}.
    // Loading is all or nothing: false, values unchanged, when the state does not fit. The effect
    // lines are saved as they show and their saved values are checked but not used: the driver's
    // properties hold that state, also over a file that still carries lines of their own.
    nlohmann::json saveState() const;
    bool loadState(const nlohmann::json& state);

    // Control-channel commands (changes "from outside"); "device" defaults to 0:
    //   {"op":"mixer-get"[,"control":id]}       -> values of every control, or of one
    //   {"op":"mixer-set","control":id,"value":N|[values]}
    //                                           N sets every value; an array sets them all
    // Changes are appended to `changes`.
    nlohmann::json control(const nlohmann::json& command, std::vector<MixerChange>& changes);

private:
    struct Control {
        const MixerControlDesc* desc;
        std::uint32_t lineId;
        std::uint32_t channels; // of its line
        // A view's values are those it showed when last read or reported, to tell its changes.
        std::vector<std::uint32_t> values;
        EffectView view = EffectView::None;
        std::vector<int> itemModes; // a selector view's: the environment mode of each item
    };
    struct Device {
        const MixerDesc* desc = nullptr; // null: no mixer
        std::vector<Control> controls;   // index = control id - 1
    };

    void bindEffectLines(std::size_t device);
    // The values `control` of `device` holds or, for a view, shows now.
    std::vector<std::uint32_t> current(std::size_t device, const Control& control) const;
    platform::MixerResult setView(std::size_t device, Control& control, std::span<const std::uint32_t> next,
                                  bool& changed);
    const MixerLineDesc* lineDesc(const Device& device, std::uint32_t lineId) const;
    platform::MixerControl describe(const Control& control, std::uint32_t controlId) const;
    const Control* findControl(std::size_t device, std::uint32_t controlId) const;

    DriverModel& card_;
    std::vector<std::optional<MixerDesc>> descs_;
    std::vector<Device> devices_;
    bool dirty_ = false;
};

} // namespace sim

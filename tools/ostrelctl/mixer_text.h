#pragma once
// How mixer controls read in ostrelctl's output: a control's type, its values, and the name a
// change is reported under.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/mixer.h"

namespace ostrelctl {

// "onoff", "mux", ... or the type in hex for one without a name.
std::string typeName(std::uint32_t type);

// The control's values, "v" or "v1 v2" per channel; a selector's as its selected items.
std::string valuesText(platform::MixerHandle& handle, const platform::MixerLine& line,
                       const platform::MixerControl& control);

// Every control of an open mixer by id, named as `mixer set` takes it ("DEST/SOURCE CONTROL"),
// since a change notice carries nothing but the id.
class ControlNames {
public:
    // Reads the mixer's lines again, after the driver came back with possibly other controls.
    void read(platform::MixerHandle& handle);

    // "Recording/SPDIF Monitor [onoff, id 22] = 1"; "control 99 = 1" for an id the mixer did not list.
    std::string describe(platform::MixerHandle& handle, std::uint32_t controlId) const;

private:
    struct Named {
        std::string path;
        platform::MixerLine line;
        platform::MixerControl control;
    };
    void add(platform::MixerHandle& handle, const platform::MixerLine& line, const std::string& path);

    std::map<std::uint32_t, Named> controls_;
};

} // namespace ostrelctl

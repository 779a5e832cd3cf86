/*
 * Maps preset indices to display names and back over one constant table.
 */
#include "drvctl/presets.h"

#include <algorithm>

#include "platform/ascii.h"

namespace drvctl {
namespace {

// The position is the preset index that SetEnvironment sends to the driver, so reordering names
// would select other environments.
constexpr std::array<std::string_view, kPresetCount> kNames{
    "Generic",      "Padded Cell", "Room",    "Bathroom",  "Livingroom",       "Stone Room", "Auditorium",
    "Concert Hall", "Cave",        "Arena",   "Hangar",    "Carpeted Hallway", "Hallway",    "Stone Corridor",
    "Alley",        "Forest",      "City",    "Mountains", "Quarry",           "Plain",      "Parking Lot",
    "Sewer Pipe",   "Under Water", "Drugged", "Dizzy",     "Psychotic",
};

} // namespace

const std::array<std::string_view, kPresetCount>& presetNames()
{
    return kNames;
}

std::optional<std::string_view> presetName(std::uint32_t index)
{
    if (index >= kPresetCount)
        return std::nullopt;
    return kNames[index];
}

std::optional<std::uint32_t> presetIndex(std::string_view name)
{
    for (std::uint32_t i = 0; i < kPresetCount; ++i) {
        // The whole name must match: "under water" gives 22, while "water" gives nullopt.
        if (platform::equalIgnoringAsciiCase(kNames[i], name))
            return i;
    }
    return std::nullopt;
}

} // namespace drvctl

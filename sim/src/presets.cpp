// The 26 EAX 2.0 environment presets, compiled in from sim/data/eax2-presets.csv (see
// sim/cmake/eax2_presets.cmake, which checks its shape when it generates the table).

#include "eax_listener.h"

namespace sim {
namespace {

struct PresetRow {
    std::string_view name;
    double values[14]; // the record's fields in record order
};

constexpr PresetRow kPresets[] = {
#include "eax2_presets.inc"
};
static_assert(std::size(kPresets) == kPresetCount, "the preset table must hold every environment");

} // namespace

std::optional<ListenerRecord> presetRecord(std::uint32_t index)
{
    if (index >= kPresetCount)
        return std::nullopt;
    const double* v = kPresets[index].values;
    ListenerRecord r;
    r.room = static_cast<std::int32_t>(v[0]);
    r.roomHF = static_cast<std::int32_t>(v[1]);
    r.roomRolloffFactor = static_cast<float>(v[2]);
    r.decayTime = static_cast<float>(v[3]);
    r.decayHFRatio = static_cast<float>(v[4]);
    r.reflections = static_cast<std::int32_t>(v[5]);
    r.reflectionsDelay = static_cast<float>(v[6]);
    r.reverb = static_cast<std::int32_t>(v[7]);
    r.reverbDelay = static_cast<float>(v[8]);
    r.environment = static_cast<std::uint32_t>(v[9]);
    r.environmentSize = static_cast<float>(v[10]);
    r.environmentDiffusion = static_cast<float>(v[11]);
    r.airAbsorptionHF = static_cast<float>(v[12]);
    r.flags = static_cast<std::uint32_t>(v[13]);
    return r;
}

std::string_view presetName(std::uint32_t index)
{
    return index < kPresetCount ? kPresets[index].name : std::string_view{};
}

} // namespace sim

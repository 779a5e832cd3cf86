#include "mixer/rack_mixer_scaling.h"

#include <algorithm>

#include "platform/media.h"

namespace tumbel {

std::uint32_t cdLineVolume(std::uint32_t maximum, int volume)
{
    using platform::kMediaVolumeMax;
    using platform::kMediaVolumeMin;
    const int v = std::clamp(volume, kMediaVolumeMin, kMediaVolumeMax);
    if (v == kMediaVolumeMax)
        return maximum;
    // The step is truncated first, so the loudest step below the top stays under the maximum.
    const auto range = static_cast<std::uint32_t>(kMediaVolumeMax - kMediaVolumeMin);
    return maximum / range * static_cast<std::uint32_t>(v - kMediaVolumeMin);
}

} // namespace tumbel

#include "mixer/rack_mixer_scaling.h"

#include <algorithm>

namespace tumbel {

std::uint32_t cdLineVolume(std::uint32_t maximum, int volume)
{
    const int v = std::clamp(volume, kMinRackVolume, 0);
    if (v == 0)
        return maximum;
    // The step is truncated first, so the loudest step below 0 stays under the maximum.
    const auto range = static_cast<std::uint32_t>(-kMinRackVolume);
    return maximum / range * static_cast<std::uint32_t>(v - kMinRackVolume);
}

} // namespace tumbel

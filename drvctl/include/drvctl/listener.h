#pragma once
// The EAX 2.0 listener record: 56 bytes, 14 little-endian fields, no padding. The same bytes go
// over the wire, into the library's snapshot and into the registry value "Custom Properties".

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace drvctl {

struct EaxListenerProperties {
    std::int32_t room = 0;          // millibel
    std::int32_t roomHF = 0;        // millibel
    float roomRolloffFactor = 0;    // factor
    float decayTime = 0;            // seconds
    float decayHFRatio = 0;         // ratio
    std::int32_t reflections = 0;   // millibel
    float reflectionsDelay = 0;     // seconds
    std::int32_t reverb = 0;        // millibel
    float reverbDelay = 0;          // seconds
    std::uint32_t environment = 0;  // preset index
    float environmentSize = 0;      // metres
    float environmentDiffusion = 0; // factor
    float airAbsorptionHF = 0;      // millibel per metre
    std::uint32_t flags = 0;        // scaling bits

    static constexpr std::size_t kSize = 56;
    using Bytes = std::array<std::uint8_t, kSize>;

    Bytes encode() const;
    static EaxListenerProperties decode(std::span<const std::uint8_t, kSize> bytes);

    friend bool operator==(const EaxListenerProperties&, const EaxListenerProperties&) = default;
};

static_assert(sizeof(EaxListenerProperties) == EaxListenerProperties::kSize);
static_assert(offsetof(EaxListenerProperties, environment) == 36);
static_assert(offsetof(EaxListenerProperties, flags) == 52);

} // namespace drvctl

#pragma once
// The controllers fendic looks for, in the order it asks the probe. A PCI id is
// device id * 0x10000 + vendor id, as configuration space holds it at offset 0. The last entry
// is the answer when none of the others is present. This list is fendic's own: it differs from
// the driver control library's controller list.

#include <array>
#include <cstdint>
#include <string_view>

namespace fendic {

struct Chipset {
    std::uint32_t pciId;
    std::string_view type;
};

inline constexpr std::array<Chipset, 10> kChipsets{{
    {0x24158086, "INTEL ICHX"},
    {0x24258086, "INTEL ICHX"},
    {0x24458086, "INTEL ICHX"},
    {0x24858086, "INTEL ICHX"},
    {0x71958086, "INTEL ICHX"},
    {0x30581106, "VIA 686X/8231"},
    {0x30591106, "VIA 8233"},
    {0x70121039, "SIS 7012"},
    {0x545110B9, "ALI 5451"},
    {0, "UNKNOWN"},
}};

inline constexpr std::size_t kCandidateCount = kChipsets.size() - 1;

} // namespace fendic

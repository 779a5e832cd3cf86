#pragma once
// The rules of the twelve low-level operations as data: which set and direction each carries,
// which ids it accepts with which value size, which ids it refuses before opening the device,
// and the diagnostic lines the rack player's build writes when it fails.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/guid.h"

namespace drvctl {

enum class LowLevelOperation {
    GetEax,
    SetEax,
    GetKaraok,
    SetKaraok,
    GetOstrelEax,
    SetOstrelEax,
    GetAgc,
    SetAgc,
    GetCodec,
    SetCodec,
    GetEq,
    SetEq,
};

// Ids first..last (inclusive) carry values of `size` bytes.
struct IdSize {
    std::uint32_t first;
    std::uint32_t last;
    std::size_t size;
};

struct LowLevelRule {
    platform::Guid set;
    std::uint32_t flags;
    // Ids at or above this are refused before the device is opened (and write no trace line).
    std::optional<std::uint32_t> refusedBeforeOpenFrom;
    // The listener set answers its "none" id 0 with success and sends nothing.
    bool idZeroIsNone;
    std::span<const IdSize> sizes;
    std::string_view openFailedTrace;    // empty: no line
    std::string_view requestFailedTrace; // also written for ids refused after opening
};

const LowLevelRule& lowLevelRule(LowLevelOperation op);

// The value size for `id`, or nullopt when the operation refuses it.
std::optional<std::size_t> valueSize(const LowLevelRule& rule, std::uint32_t id);

// The largest value any operation carries (the equalizer record).
inline constexpr std::size_t kLargestValue = 120;

} // namespace drvctl

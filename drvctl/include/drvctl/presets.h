#pragma once
// The 26 EAX 2.0 environment presets, in the order every user interface and the driver use.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace drvctl {

inline constexpr std::uint32_t kPresetCount = 26;

const std::array<std::string_view, kPresetCount>& presetNames();

// The display name of a preset index; nullopt past the end.
std::optional<std::string_view> presetName(std::uint32_t index);

// The index of a preset's display name, matched without regard to ASCII case.
std::optional<std::uint32_t> presetIndex(std::string_view name);

} // namespace drvctl

#pragma once
// Strict readers for command-line values: anything not exactly of the expected form is refused,
// so a typo never reaches the driver as some other value.

#include <optional>
#include <string_view>

namespace ostrelctl {

// "on" or "off", without regard to case.
std::optional<bool> parseSwitch(std::string_view text);

// A decimal integer with an optional sign, within [min, max].
std::optional<int> parseInt(std::string_view text, int min, int max);

bool equalIgnoringCase(std::string_view a, std::string_view b);

} // namespace ostrelctl

#pragma once
// Key path rules shared by the registry backend and its parser of "HKLM\..." names.

#include <optional>
#include <string_view>
#include <vector>

namespace platform::registry_paths {

// Longest key name (one path segment) the registry accepts.
inline constexpr std::size_t maxSegmentLength = 255;
// Deepest key; a bound keeps walks of the tree (export, deletion) finite and shallow.
inline constexpr std::size_t maxDepth = 512;
// Longest value name; longer names are refused rather than stored.
inline constexpr std::size_t maxValueNameLength = 16383;

// Splits "Software\Ostrel\AC97 Audio" into its segments. nullopt when the path is empty, has an
// empty segment (leading, trailing or doubled backslash), a segment longer than
// maxSegmentLength or a NUL character, or more than maxDepth segments.
std::optional<std::vector<std::string_view>> split(std::string_view path);

} // namespace platform::registry_paths

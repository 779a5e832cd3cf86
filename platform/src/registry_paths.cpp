// Key name parsing: hive prefixes and the segments of a key path.
#include "registry_paths.h"

#include <algorithm>
#include <array>

#include "platform/ascii.h"
#include "platform/registry.h"

namespace platform {
namespace registry_paths {

// Cuts a key path at its backslashes into views of the caller's text, which must outlive them.
// Name parsing matches the part before the first backslash against a table of hive prefixes and
// uses the same splitting only to validate the rest. The path it hands back is a copy, free of
// that lifetime.
std::optional<std::vector<std::string_view>> split(std::string_view path)
{
    if (path.empty())
        return std::nullopt;
    std::vector<std::string_view> segments;
    while (true) {
        const auto end = path.find('\\');
        const auto segment = path.substr(0, end);
        if (segment.empty() || segment.size() > maxSegmentLength || segment.find('\0') != segment.npos)
            return std::nullopt;
        if (segments.size() == maxDepth)
            return std::nullopt;
        segments.push_back(segment);
        if (end == path.npos)
            break;
        // For "A\B" end is 1, so two characters go and "B" remains; a trailing backslash leaves
        // nothing, which the next pass refuses.
        path.remove_prefix(end + 1);
    }
    return segments;
}

} // namespace registry_paths

namespace {

struct HivePrefix {
    std::string_view text;
    Hive hive;
};

constexpr std::array hivePrefixes{
    HivePrefix{"HKLM", Hive::LocalMachine},
    HivePrefix{"HKEY_LOCAL_MACHINE", Hive::LocalMachine},
    HivePrefix{"HKCU", Hive::CurrentUser},
    HivePrefix{"HKEY_CURRENT_USER", Hive::CurrentUser},
};

} // namespace

bool Registry::parseKeyName(std::string_view text, Hive& hive, std::string& path)
{
    const auto separator = text.find('\\');
    const auto root = text.substr(0, separator);
    const auto prefix = std::find_if(hivePrefixes.begin(), hivePrefixes.end(), [&](const HivePrefix& p) {
        return equalIgnoringAsciiCase(p.text, root);
    });
    if (prefix == hivePrefixes.end())
        return false;
    // A bare hive name names the hive itself; otherwise the rest must be a well-formed key path.
    std::string_view rest;
    if (separator != text.npos) {
        rest = text.substr(separator + 1);
        // "HKLM\" is refused here, since its rest is empty.
        if (!registry_paths::split(rest))
            return false;
    }
    // Set only after every check, so a refused name leaves both outputs untouched.
    hive = prefix->hive;
    path = rest;
    return true;
}

std::string Registry::hiveName(Hive hive)
{
    return hive == Hive::LocalMachine ? "HKLM" : "HKCU";
}

} // namespace platform

// The configured DirectX presence: component names from OSTREL_DIRECTX, and the choice of backend.

#include <array>
#include <cstdlib>

#include "platform/directx.h"

namespace platform::directx {
namespace {

using Flag = bool DirectXComponents::*;

// Maps one name in the list to the flags it switches, so a single name can stand for up to four
// components.
struct ComponentName {
    std::string_view name;
    std::array<Flag, 4> flags; // unused slots are nullptr
};

// The name "ddraw" is a group: "ddraw,-primary" sets its four flags and then clears primarySurface
// again. Names must be unique, because apply stops at the first match.
constexpr std::array kComponentNames{
    ComponentName{"ddraw",
                  {&DirectXComponents::ddrawLibrary, &DirectXComponents::ddrawObject,
                   &DirectXComponents::cooperativeLevel, &DirectXComponents::primarySurface}},
    ComponentName{"ddraw-library", {&DirectXComponents::ddrawLibrary}},
    ComponentName{"ddraw-object", {&DirectXComponents::ddrawObject}},
    ComponentName{"ddraw2", {&DirectXComponents::ddraw2}},
    ComponentName{"dinput", {&DirectXComponents::dinputLibrary, &DirectXComponents::dinputCreate}},
    ComponentName{"dinput-library", {&DirectXComponents::dinputLibrary}},
    ComponentName{"dinput-create", {&DirectXComponents::dinputCreate}},
    ComponentName{"cooplevel", {&DirectXComponents::cooperativeLevel}},
    ComponentName{"primary", {&DirectXComponents::primarySurface}},
    ComponentName{"surface3", {&DirectXComponents::surface3}},
    ComponentName{"surface4", {&DirectXComponents::surface4}},
    ComponentName{"dmusic", {&DirectXComponents::directMusic}},
    ComponentName{"ddraw7", {&DirectXComponents::ddraw7}},
    ComponentName{"d3d8", {&DirectXComponents::d3d8}},
};

// Filled by position, one value for each of the twelve flags. A flag added to the struct needs
// another true here, or "all" would not set it.
constexpr DirectXComponents kEverything{true, true, true, true, true, true,
                                        true, true, true, true, true, true};

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Switches the flags of one name on or off; an unknown name returns false and changes nothing.
bool apply(DirectXComponents& components, std::string_view name, bool present)
{
    if (name == "none" || name == "all") {
        // Replaces the whole set, so earlier names are forgotten. "all" and "-none" give
        // everything, "none" and "-all" give the default set.
        components = (name == "all") == present ? kEverything : DirectXComponents{};
        return true;
    }
    for (const ComponentName& entry : kComponentNames) {
        if (entry.name != name)
            continue;
        for (Flag flag : entry.flags)
            if (flag)
                components.*flag = present;
        return true;
    }
    return false;
}

} // namespace

std::optional<DirectXComponents> parseComponentList(std::string_view list)
{
    // Names apply from left to right and later ones win: "all,-ddraw7" lacks only ddraw7, while
    // "-ddraw7,all" has everything.
    DirectXComponents components;
    while (true) {
        const auto comma = list.find(',');
        std::string_view name = trim(list.substr(0, comma));
        const bool present = !name.starts_with('-');
        // Trimmed a second time so that "- ddraw7" reads like "-ddraw7". A dash with no name after
        // it is refused.
        if (!present)
            name = trim(name.substr(1));
        // An empty list means nothing; an empty name inside a list is a typo worth refusing.
        if (name.empty() ? comma != std::string_view::npos || !present : !apply(components, name, present))
            return std::nullopt;
        if (comma == std::string_view::npos)
            return components;
        list.remove_prefix(comma + 1);
    }
}

std::unique_ptr<DirectXPresence> makeDirectXPresence()
{
    // Only an unset variable selects the Wine presence. A set one, even if empty, selects the
    // configured presence, and a list that does not parse counts as the default set instead of
    // falling back to Wine.
    const char* configured = std::getenv("OSTREL_DIRECTX");
    if (!configured)
        return std::make_unique<WineDirectXPresence>();
    return std::make_unique<ConfiguredDirectXPresence>(
        parseComponentList(configured).value_or(DirectXComponents{}));
}

} // namespace platform::directx

#pragma once
// The conventions of the driver mixer's two effect lines, shared by the driver that shows its
// effect state on them and by the player that works them when it cannot reach the driver's
// properties:
//  - the effect line: a destination with 3 sources and 4 controls, among them a selector whose
//    items stand for the environment modes hall, pub and stadium, and a mute (muted = off);
//  - the karaoke line: a destination with 1 source and 2 controls, among them a mute and the
//    voice-cancel switch; its source's one control is the key fader.
// The lines are told apart from other destinations by their shapes alone. Header-only and
// dependency-free, so both sides compile the very same table.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::effect_lines {

// Environment modes of the effect line. Off is the line muted.
inline constexpr int kEnvironmentOff = 0;
inline constexpr int kEnvironmentHall = 1;
inline constexpr int kEnvironmentPub = 2;
inline constexpr int kEnvironmentStadium = 3;

inline constexpr int kMinKeyShift = -4;
inline constexpr int kMaxKeyShift = 4;

struct LineShape {
    std::uint32_t connections;
    std::uint32_t controls;
    constexpr bool fits(std::uint32_t lineConnections, std::uint32_t lineControls) const
    {
        return lineConnections == connections && lineControls == controls;
    }
};
inline constexpr LineShape kEffectLine{3, 4};
inline constexpr LineShape kKaraokeLine{1, 2};

// Only the selector's first three items stand for modes.
inline constexpr std::size_t kModeItems = 3;
// The modes of selector items 0, 1, 2 when their names say nothing.
inline constexpr std::array<int, kModeItems> kDefaultItemModes{kEnvironmentStadium, kEnvironmentPub,
                                                               kEnvironmentHall};

// The key fader's nine positions, from +4 down. Written values are evenly spread bytes (0x8080
// for 0); a read takes the first row whose threshold the value reaches, so other clients' values
// between two positions land on the nearer key.
struct KeyStep {
    int key;
    std::uint32_t written;
    std::uint32_t threshold;
};

inline constexpr KeyStep kKeySteps[] = {
    {4, 0xFFFF, 61938},  {3, 0xE1E1, 53457},  {2, 0xC0C0, 44719}, {1, 0x9F9F, 36238}, {0, 0x8080, 29042},
    {-1, 0x6262, 20561}, {-2, 0x4141, 12080}, {-3, 0x1F1F, 3599}, {-4, 0, 0},
};

namespace detail {

struct ModeName {
    std::string_view name;
    int mode;
};

inline constexpr ModeName kModeNames[] = {
    {"hall", kEnvironmentHall},
    {"pub", kEnvironmentPub},
    {"stadium", kEnvironmentStadium},
};

constexpr bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace detail

// The key fader value for a key shift; a key beyond -4 .. +4 counts as the nearest end.
constexpr std::uint32_t keyFaderValue(int keyShift)
{
    const int key = std::clamp(keyShift, kMinKeyShift, kMaxKeyShift);
    return kKeySteps[kMaxKeyShift - key].written;
}

// The key shift a key fader value stands for (every written value reads back as its key).
constexpr int keyShiftFromFader(std::uint32_t value)
{
    for (const KeyStep& step : kKeySteps)
        if (value >= step.threshold)
            return step.key;
    return kMinKeyShift; // not reached: the last threshold is 0
}

// The environment mode a selector item stands for by its list text ("hall", "pub", "stadium",
// any case); `fallback` for any other text.
constexpr int itemModeFromName(std::string_view name, int fallback)
{
    for (const detail::ModeName& m : detail::kModeNames)
        if (detail::equalIgnoringCase(name, m.name))
            return m.mode;
    return fallback;
}

// The mode of selector item `index` named `name`: its name's mode, else its place's; items past
// the third stand for no mode (-1).
constexpr int itemMode(std::size_t index, std::string_view name)
{
    return index < kModeItems ? itemModeFromName(name, kDefaultItemModes[index]) : -1;
}

} // namespace platform::effect_lines

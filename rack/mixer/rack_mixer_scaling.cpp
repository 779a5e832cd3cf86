#include "mixer/rack_mixer_scaling.h"

#include <algorithm>

namespace tumbel {
namespace {

// The key fader's nine positions. Written values are evenly spread bytes (0x8080 for 0); a read
// takes the first row whose threshold the value reaches, so other clients' values between two
// positions land on the nearer key.
struct KeyStep {
    int key;
    std::uint32_t written;
    std::uint32_t threshold;
};

constexpr KeyStep kKeySteps[] = {
    {4, 0xFFFF, 61938},  {3, 0xE1E1, 53457},  {2, 0xC0C0, 44719}, {1, 0x9F9F, 36238}, {0, 0x8080, 29042},
    {-1, 0x6262, 20561}, {-2, 0x4141, 12080}, {-3, 0x1F1F, 3599}, {-4, 0, 0},
};

struct ModeName {
    std::string_view name;
    int mode;
};

constexpr ModeName kModeNames[] = {
    {"hall", kEnvironmentHall},
    {"pub", kEnvironmentPub},
    {"stadium", kEnvironmentStadium},
};

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

std::uint32_t keyFaderValue(int keyShift)
{
    const int key = std::clamp(keyShift, kMinKeyShift, kMaxKeyShift);
    return kKeySteps[kMaxKeyShift - key].written;
}

int keyShiftFromFader(std::uint32_t value)
{
    for (const KeyStep& step : kKeySteps)
        if (value >= step.threshold)
            return step.key;
    return kMinKeyShift; // not reached: the last threshold is 0
}

std::uint32_t cdLineVolume(std::uint32_t maximum, int volume)
{
    const int v = std::clamp(volume, kMinRackVolume, 0);
    if (v == 0)
        return maximum;
    // The step is truncated first, so the loudest step below 0 stays under the maximum.
    const auto range = static_cast<std::uint32_t>(-kMinRackVolume);
    return maximum / range * static_cast<std::uint32_t>(v - kMinRackVolume);
}

int itemModeFromName(std::string_view name, int fallback)
{
    for (const ModeName& m : kModeNames)
        if (equalIgnoringCase(name, m.name))
            return m.mode;
    return fallback;
}

} // namespace tumbel

// The DirectX version probe over the presence of components: each step that can fail, in the
// order the probe takes them, with the trace line it writes and the version code it returns.

#include <array>

#include "platform/debug.h"
#include "platform/directx.h"

namespace platform::directx {
namespace {

// One check of the probe: the flag it needs, and what to report when that flag is off.
struct ProbeStep {
    bool DirectXComponents::*present;
    const char* trace; // nullptr: the step fails silently
    std::uint32_t codeWhenMissing;
};

// The order decides the answer, because the first missing component ends the probe. The codes do
// not simply rise: a missing cooperative level or primary surface gives 0, although the steps
// before it could already have given 0x200.
constexpr std::array kProbeSteps{
    ProbeStep{&DirectXComponents::ddrawLibrary, nullptr, 0},
    ProbeStep{&DirectXComponents::ddrawObject, "Couldn't create DDraw\r\n", 0},
    ProbeStep{&DirectXComponents::ddraw2, "Couldn't QI DDraw2\r\n", 0x100},
    ProbeStep{&DirectXComponents::dinputLibrary, "Couldn't LoadLibrary DInput\r\n", 0x200},
    ProbeStep{&DirectXComponents::dinputCreate, "Couldn't GetProcAddress DInputCreate\r\n", 0x200},
    ProbeStep{&DirectXComponents::cooperativeLevel, "Couldn't Set coop level\r\n", 0},
    ProbeStep{&DirectXComponents::primarySurface, "Couldn't CreateSurface\r\n", 0},
    ProbeStep{&DirectXComponents::surface3, nullptr, 0x300},
    ProbeStep{&DirectXComponents::surface4, nullptr, 0x500},
    ProbeStep{&DirectXComponents::directMusic, "Couldn't create CLSID_DirectMusic\r\n", 0x600},
    ProbeStep{&DirectXComponents::ddraw7, nullptr, 0x601},
    ProbeStep{&DirectXComponents::d3d8, nullptr, 0x700},
};
constexpr std::uint32_t kEverythingPresent = 0x800;

struct VersionText {
    std::uint32_t code;
    std::string_view text;
};

constexpr std::array kVersionTexts{
    VersionText{0, "Not installed"},           VersionText{0x100, "DirectX 1"},
    VersionText{0x200, "DirectX 2"},           VersionText{0x300, "DirectX 3"},
    VersionText{0x500, "DirectX 5"},           VersionText{0x600, "DirectX 6"},
    VersionText{0x601, "DirectX 6.1"},         VersionText{0x700, "DirectX 7"},
    VersionText{0x800, "DirectX 8 or better"},
};

} // namespace

// Walks the steps until one is missing and ignores whatever comes later. With ddraw2 absent and
// d3d8 present the result is 0x100; with only surface4 absent it is 0x500, without a trace line.
std::uint32_t directXVersionCode(const DirectXComponents& components)
{
    for (const ProbeStep& step : kProbeSteps) {
        if (components.*step.present)
            continue;
        if (step.trace)
            debug::output(step.trace);
        return step.codeWhenMissing;
    }
    return kEverythingPresent;
}

// Matches exact codes and does not round down, so 0x400 gives nullopt. A new code in kProbeSteps
// needs an entry in this table too.
std::optional<std::string_view> directXVersionText(std::uint32_t code)
{
    for (const VersionText& entry : kVersionTexts)
        if (entry.code == code)
            return entry.text;
    return std::nullopt;
}

} // namespace platform::directx

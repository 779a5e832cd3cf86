// Disc files: a malformed one is refused with a reason, and what is accepted is a disc a drive
// can hold.
#include <cstdint>
#include <string_view>

#include "platform/cd_toc.h"
#include "sim/cd_drive.h"
#include "sim/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sim::LoadError error;
    auto disc = sim::parseCdDisc(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", error);
    if (!disc && error.reason.empty())
        __builtin_trap(); // a refusal must say why
    if (disc && !platform::cd::Toc::fromLengths(disc->trackFrames))
        __builtin_trap(); // accepted, but no drive could play it
    return 0;
}

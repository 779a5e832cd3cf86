// Machine descriptions: a malformed one is refused with a reason, never half-loaded.
#include <cstdint>
#include <string_view>

#include "sim/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sim::LoadError error;
    auto machine =
        sim::parseMachine(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", error);
    if (!machine && error.reason.empty())
        __builtin_trap(); // a refusal must say why
    return 0;
}

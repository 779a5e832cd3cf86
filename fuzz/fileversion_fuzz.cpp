// The driver file's version resource, read from a PE image that may be anything.
#include <cstddef>
#include <cstdint>

#include "platform/fileversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)platform::parseFileVersion(
        std::span<const std::byte>(reinterpret_cast<const std::byte*>(data), size));
    return 0;
}

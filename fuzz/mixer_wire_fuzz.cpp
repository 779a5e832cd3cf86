// Mixer replies and pushed events as a client decodes them.
#include <cstdint>

#include "platform/mixer_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform::mixer_wire;
    std::span<const std::uint8_t> bytes(data, size);
    {
        Reader r(bytes);
        (void)readCaps(r);
        (void)readLine(r);
        (void)readControl(r);
        (void)readListText(r);
    }
    if (size >= kEventSize)
        (void)decodeEvent(bytes.first<kEventSize>());
    return 0;
}

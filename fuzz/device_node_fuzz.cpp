// Device node files in the runtime directory are read by every client; a damaged one must be
// refused, never followed outside the devices folder or crash the reader.
#include <cstdint>
#include <string_view>

#include "platform/device_node.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)platform::parseDeviceNode(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

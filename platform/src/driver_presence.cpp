/*
 * Reports whether the devices folder holds a name that deviceNodeIndex accepts, stopping at the
 * first; a folder that cannot be read gives false.
 */
#include "platform/driver_presence.h"

#include <system_error>

#include "platform/device_node.h"

namespace platform {

bool driverPublished(const std::filesystem::path& runtimeDir)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(devicesFolder(runtimeDir), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (deviceNodeIndex(it->path().filename().string()))
            return true;
    }
    return false;
}

} // namespace platform

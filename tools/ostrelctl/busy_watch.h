#pragma once
// The devices ostrelctl talks through, watched for a driver that answered "busy": when the
// driver cannot be reached, that tells a driver with too many clients from one that is not there.

#include <memory>

#include "platform/devices.h"

namespace ostrelctl {

class BusyWatch final : public platform::Devices {
public:
    explicit BusyWatch(platform::Devices& devices) : devices_(devices) {}

    // Whether any request so far came back kStatusDeviceBusy.
    bool sawBusy() const { return sawBusy_; }

    std::unique_ptr<platform::DeviceList> presentDevices(const platform::Guid& interfaceClass) override
    {
        return devices_.presentDevices(interfaceClass);
    }
    std::unique_ptr<platform::DeviceHandle> open(std::string_view interfacePath) override;

private:
    platform::Devices& devices_;
    bool sawBusy_ = false;
};

} // namespace ostrelctl

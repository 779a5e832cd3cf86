// Device discovery and the property transport: how the driver's wave interface is found and how
// one request reaches it.
#include <algorithm>
#include <array>
#include <string>

#include "byte_order.h"
#include "drvctl/driver_link.h"
#include "drvctl/property_sets.h"
#include "low_level_table.h"
#include "platform/debug.h"

namespace drvctl {
namespace {

std::string upperCased(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

constexpr std::size_t kRequestSize = 24;

// The 24-byte property request: set GUID, id, flags.
std::array<std::uint8_t, kRequestSize> propertyRequest(const platform::Guid& set, std::uint32_t id,
                                                       std::uint32_t flags)
{
    std::array<std::uint8_t, kRequestSize> request{};
    const auto guid = set.bytes();
    std::copy(guid.begin(), guid.end(), request.begin());
    le::put32(request.data() + 16, id);
    le::put32(request.data() + 20, flags);
    return request;
}

bool sendOnHandle(platform::DeviceHandle& handle, const platform::Guid& set, std::uint32_t id,
                  std::uint32_t flags, std::span<std::uint8_t> value)
{
    const auto request = propertyRequest(set, id, flags);
    std::uint32_t returned = 0;
    return handle.control(platform::kIoctlKsProperty, request, value, returned) == platform::kStatusSuccess;
}

} // namespace

DriverLink::DriverLink(platform::Devices& devices, const Flavour& flavour)
    : devices_(devices), flavour_(flavour)
{
}

void DriverLink::trace(std::string_view line) const
{
    if (flavour_.trace && !line.empty())
        platform::debug::output(line);
}

std::optional<DevicePath> DriverLink::FindAudioDevice(const platform::Guid& interfaceClass,
                                                      std::string_view controllerId)
{
    const auto list = devices_.presentDevices(interfaceClass);
    if (!list) {
        trace("SetupDiGetClassDevs() Fail\n");
        return std::nullopt;
    }

    // Only the first device whose instance id names the controller is examined; a failed read
    // ends the search as if nothing matched.
    const std::string wanted = upperCased(controllerId);
    std::optional<std::size_t> device;
    for (std::size_t i = 0; i < list->deviceCount(); ++i) {
        const auto instanceId = list->instanceId(i);
        if (!instanceId) {
            trace("SetupDiGetDeviceInstanceId() Fail\n");
            break;
        }
        if (upperCased(*instanceId).find(wanted) != std::string::npos) {
            trace("Found it!!!\n");
            device = i;
            break;
        }
    }
    if (!device) {
        trace("Not found!!!\n");
        return std::nullopt;
    }

    for (std::size_t j = 0; j < list->interfaceCount(*device); ++j) {
        const auto path = list->interfacePath(*device, j);
        if (!path) {
            trace("SetupDiGetDeviceInterfaceDetail() Fail\n");
            return std::nullopt;
        }
        std::string upper = upperCased(*path);
        if (upper.find("WAVE") != std::string::npos)
            return DevicePath{std::move(upper)};
    }
    return std::nullopt;
}

bool DriverLink::InitAudioDevice()
{
    for (std::size_t index = 0; index < flavour_.controllers.size(); ++index) {
        const auto path = FindAudioDevice(KSCATEGORY_AUDIO, flavour_.controllers[index].hardwareId);
        if (!path)
            continue;
        // The first controller present decides; its driver must also answer a listener read.
        found_ = readListenerSnapshot(*path);
        if (found_)
            controllerIndex_ = index;
        return found_;
    }
    found_ = false;
    return false;
}

bool DriverLink::CheckDevicePath()
{
    if (cachedPath_)
        return true;
    if (controllerIndex_ >= flavour_.controllers.size())
        return false;
    cachedPath_ = FindAudioDevice(KSCATEGORY_AUDIO, flavour_.controllers[controllerIndex_].hardwareId);
    return cachedPath_.has_value();
}

void DriverLink::FreeDevicePath()
{
    cachedPath_.reset();
}

bool DriverLink::SendKsProperty(const DevicePath& device, const platform::Guid& set, std::uint32_t id,
                                std::uint32_t flags, std::span<std::uint8_t> value)
{
    const auto handle = devices_.open(device.path);
    if (!handle)
        return false;
    return sendOnHandle(*handle, set, id, flags, value);
}

bool DriverLink::carry(LowLevelOperation op, const DevicePath& device, std::uint32_t id,
                       std::span<std::uint8_t> value)
{
    const LowLevelRule& rule = lowLevelRule(op);
    if (rule.refusedBeforeOpenFrom && id >= *rule.refusedBeforeOpenFrom)
        return false;
    if (rule.idZeroIsNone && id == 0)
        return true;
    const auto size = valueSize(rule, id);
    if (size && value.size() < *size)
        return false;

    const auto handle = devices_.open(device.path);
    if (!handle) {
        trace(rule.openFailedTrace);
        return false;
    }
    // Ids the set does not know are refused only now: the device was opened and is closed again
    // without a request.
    const bool ok = size && sendOnHandle(*handle, rule.set, id, rule.flags, value.first(*size));
    if (!ok)
        trace(rule.requestFailedTrace);
    return ok;
}

bool DriverLink::carryWrite(LowLevelOperation op, const DevicePath& device, std::uint32_t id,
                            std::span<const std::uint8_t> value)
{
    // The transport hands the value buffer to the driver as its output buffer; a private copy
    // keeps the caller's value as it was.
    std::array<std::uint8_t, kLargestValue> copy{};
    const std::size_t n = std::min(value.size(), copy.size());
    std::copy_n(value.begin(), n, copy.begin());
    return carry(op, device, id, std::span(copy.data(), n));
}

} // namespace drvctl

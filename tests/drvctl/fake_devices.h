#pragma once
// A scriptable stand-in for the platform's device discovery and device control: devices with
// instance ids and interface paths (either of which can be made unreadable), a driver that keeps
// the values written to it, and a record of every enumeration, open, request and close.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices.h"

namespace fake {

struct Device {
    std::optional<std::string> instanceId;              // nullopt: reading it fails
    std::vector<std::optional<std::string>> interfaces; // nullopt: reading that path fails
};

struct Event {
    enum class Kind { Enumerate, Open, OpenRefused, Request, Close };
    Kind kind;
    std::string path;                // Open, OpenRefused
    platform::Guid set;              // Enumerate: the interface class; Request: the property set
    std::uint32_t id = 0;            // Request
    std::uint32_t flags = 0;         // Request
    std::vector<std::uint8_t> value; // Request: the bytes offered with it (the value buffer)
};

class Devices final : public platform::Devices {
public:
    std::vector<Device> devices;
    bool listFails = false;
    bool driverGone = false;   // every open fails
    bool requestsFail = false; // every request fails
    // Requests for which this says true fail.
    std::function<bool(const platform::Guid& set, std::uint32_t id, std::uint32_t flags)> failWhen;
    // Values the driver holds, by set and id. Reads of a property never written give zeros;
    // reads whose size differs from the stored value fail.
    std::map<std::pair<std::string, std::uint32_t>, std::vector<std::uint8_t>> values;
    std::vector<Event> events;

    void setValue(const platform::Guid& set, std::uint32_t id, std::vector<std::uint8_t> value);
    void setInt(const platform::Guid& set, std::uint32_t id, std::int32_t value);
    std::optional<std::vector<std::uint8_t>> value(const platform::Guid& set, std::uint32_t id) const;

    // The events of one kind, in order.
    std::vector<Event> only(Event::Kind kind) const;
    std::size_t count(Event::Kind kind) const { return only(kind).size(); }

    std::unique_ptr<platform::DeviceList> presentDevices(const platform::Guid& interfaceClass) override;
    std::unique_ptr<platform::DeviceHandle> open(std::string_view interfacePath) override;

    std::uint32_t answer(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);
};

// A device with one interface path per reference string, in the Windows form.
Device pciDevice(const std::string& instanceId, const std::vector<std::string>& references);

} // namespace fake

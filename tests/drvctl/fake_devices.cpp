/*
 * Plays both device discovery and the driver in memory. presentDevices hands out a list of the
 * scripted devices, open matches a path against their interfaces and returns a handle, and the
 * handle passes property requests to answer, which reads or writes the shared values map. These
 * steps append to one events vector, so tests can check their order as well as their number. A
 * handle keeps a reference to the Devices object and logs its close when destroyed, so that object
 * must outlive it.
 */
#include "fake_devices.h"

#include <algorithm>
#include <cstring>

namespace fake {
namespace {

// The text form gives the values map a key that can be ordered.
std::string key(const platform::Guid& set)
{
    return set.toString();
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return std::toupper(x) == std::toupper(y); });
}

class List final : public platform::DeviceList {
public:
    // Copies the devices, so changing the script later does not alter a list already handed out.
    explicit List(const std::vector<Device>& devices) : devices_(devices) {}
    std::size_t deviceCount() const override { return devices_.size(); }
    std::optional<std::string> instanceId(std::size_t device) const override
    {
        // at() throws on an index out of range, so a caller that runs past the count fails loudly.
        return devices_.at(device).instanceId;
    }
    std::size_t interfaceCount(std::size_t device) const override
    {
        return devices_.at(device).interfaces.size();
    }
    std::optional<std::string> interfacePath(std::size_t device, std::size_t iface) const override
    {
        return devices_.at(device).interfaces.at(iface);
    }

private:
    std::vector<Device> devices_;
};

class Handle final : public platform::DeviceHandle {
public:
    explicit Handle(Devices& owner) : owner_(owner) {}
    ~Handle() override { owner_.events.push_back({Event::Kind::Close, {}, {}, 0, 0, {}}); }
    std::uint32_t control(std::uint32_t code, std::span<const std::uint8_t> input,
                          std::span<std::uint8_t> output, std::uint32_t& returned) override
    {
        // Set first, so that every failing route reports zero bytes.
        returned = 0;
        if (code != platform::kIoctlKsProperty)
            return platform::kStatusInvalidDeviceRequest;
        const std::uint32_t status = owner_.answer(input, output);
        if (status == platform::kStatusSuccess)
            returned = static_cast<std::uint32_t>(output.size());
        return status;
    }

private:
    Devices& owner_;
};

std::uint32_t le32(const std::uint8_t* p)
{
    // The top byte is widened before the shift, since 0x80 or more shifted by 24 as an int would
    // run into the sign bit.
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

void Devices::setValue(const platform::Guid& set, std::uint32_t id, std::vector<std::uint8_t> value)
{
    values[{key(set), id}] = std::move(value);
}

void Devices::setInt(const platform::Guid& set, std::uint32_t id, std::int32_t value)
{
    // Going through unsigned gives the two's complement bytes: -3 is stored as FD FF FF FF.
    const auto u = static_cast<std::uint32_t>(value);
    setValue(set, id,
             {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
              static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)});
}

std::optional<std::vector<std::uint8_t>> Devices::value(const platform::Guid& set, std::uint32_t id) const
{
    const auto it = values.find({key(set), id});
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

std::vector<Event> Devices::only(Event::Kind kind) const
{
    std::vector<Event> out;
    std::ranges::copy_if(events, std::back_inserter(out), [kind](const Event& e) { return e.kind == kind; });
    return out;
}

std::unique_ptr<platform::DeviceList> Devices::presentDevices(const platform::Guid& interfaceClass)
{
    // Logged before the failure check, so a failed enumeration is counted too.
    events.push_back({Event::Kind::Enumerate, {}, interfaceClass, 0, 0, {}});
    if (listFails)
        return nullptr;
    return std::make_unique<List>(devices);
}

std::unique_ptr<platform::DeviceHandle> Devices::open(std::string_view interfacePath)
{
    bool published = false;
    for (const Device& d : devices) {
        for (const auto& path : d.interfaces)
            published = published || (path && equalIgnoringCase(*path, interfacePath));
    }
    // A refused open has its own event kind, which lets a test tell a failed attempt from no
    // attempt.
    if (driverGone || !published) {
        events.push_back({Event::Kind::OpenRefused, std::string(interfacePath), {}, 0, 0, {}});
        return nullptr;
    }
    events.push_back({Event::Kind::Open, std::string(interfacePath), {}, 0, 0, {}});
    return std::make_unique<Handle>(*this);
}

std::uint32_t Devices::answer(std::span<const std::uint8_t> input, std::span<std::uint8_t> output)
{
    // A request is 16 bytes of set GUID, then a 4-byte id and 4-byte flags, both little-endian.
    if (input.size() != 24)
        return platform::kStatusInvalidParameter;
    const auto set = platform::Guid::fromBytes(input.first<16>());
    const std::uint32_t id = le32(input.data() + 16);
    const std::uint32_t flags = le32(input.data() + 20);
    // Logged before any failure is decided, so tests can count requests that fail.
    events.push_back({Event::Kind::Request, {}, set, id, flags, {output.begin(), output.end()}});
    if (requestsFail || (failWhen && failWhen(set, id, flags)))
        return platform::kStatusNotFound;
    if (flags == 2) {
        // The buffer replaces the value under this id alone; writing one listener field does not
        // change the stored whole record.
        setValue(set, id, {output.begin(), output.end()});
        return platform::kStatusSuccess;
    }
    const auto stored = value(set, id);
    if (!stored) {
        std::ranges::fill(output, std::uint8_t{0});
        return platform::kStatusSuccess;
    }
    if (stored->size() != output.size())
        return platform::kStatusNotFound;
    std::memcpy(output.data(), stored->data(), output.size());
    return platform::kStatusSuccess;
}

Device pciDevice(const std::string& instanceId, const std::vector<std::string>& references)
{
    // Turns PCI\X into \\?\PCI#X#{class}\WAVE for the reference WAVE, while the instance id keeps
    // its backslashes.
    std::string node = instanceId;
    std::ranges::replace(node, '\\', '#');
    Device d{instanceId, {}};
    for (const auto& ref : references)
        d.interfaces.emplace_back("\\\\?\\" + node + "#{6994AD04-93EF-11D0-A3CC-00A0C9223196}\\" + ref);
    return d;
}

} // namespace fake

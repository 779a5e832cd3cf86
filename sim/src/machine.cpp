// Machine descriptions: JSON files that say which audio devices the simulated driver publishes and
// how each device's hardware starts out.
//
// Format (every member except "devices" and "instanceId" is optional; unknown members are refused
// so that a misspelt key never silently falls back to a default):
//
// {
//   "name": "default",                       // shown in messages
//   "description": "free text",
//   "devices": [                             // publication order = enumeration order
//     {
//       "instanceId": "PCI\\VEN_8086&DEV_2415&SUBSYS_00000000&REV_01\\3&13C0B0C5&0&FD",
//       "interfaces": [                      // registration order
//         {"class": "{6994AD04-93EF-11D0-A3CC-00A0C9223196}", "reference": "WAVE"},
//         {"class": "{6994AD04-93EF-11D0-A3CC-00A0C9223196}", "reference": "TOPOLOGY"}
//       ],
//       "driver": {
//         "codecVendorId": ["0x5A51", "0x4723", 0],  // three 16-bit words
//         "speakerMask": "0x3F",                     // 32-bit
//         "spdifStatus": 0,                          // 32-bit status word at start
//         "spdifLockedStatus": "0x42000000",         // word after a relock; null/absent: unchanged
//         "eqFrequencies": [31, 62, ...],            // ten band centres in Hz, each > 0
//         "eqEnableMask": "0x3FF", "eqGains": [0, ...],  // equalizer at start (ten gains)
//         "hasEqualizer": true,                      // false: the equalizer set is unknown
//         "listenerReadFails": false,                // reads of the EAX listener set fail
//         "initialEnvironment": 0,                   // preset 0..25 in the listener at start
//         "voiceCancel": 0, "pitchShift": 0, "eaxEnable": 0, "agcEnable": 0
//       },
//       "mixer": {...}                           // the device's mixer, see sim/mixer_topology.h
//     }
//   ],
//   "cd": {"door": "closed", "disc": {...}}  // a CD drive, see sim/cd_drive.h
// }
//
// Unsigned values are JSON integers or strings "0x..." of hex digits. Errors name the file, the
// line of the offending member and the reason; syntax errors the line of the bad character.

#include "sim/machine.h"

#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "json_locator.h"
#include "json_parse.h"
#include "platform/device_node.h"
#include "platform/device_protocol.h"
#include "platform/outside_file.h"

namespace sim {
namespace {

using nlohmann::json;

// Internal: a refusal naming the value (by JSON pointer) that caused it.
struct Refusal {
    std::string pointer;
    std::string reason;
};

[[noreturn]] void refuse(const std::string& pointer, std::string reason)
{
    throw Refusal{pointer, std::move(reason)};
}

std::uint64_t readUnsigned(const json& v, const std::string& ptr, std::uint64_t max)
{
    std::uint64_t value = 0;
    if (v.is_number_unsigned()) {
        value = v.get<std::uint64_t>();
    } else if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s.size() < 3 || s.size() > 18 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X') ||
            s.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
            refuse(ptr, "\"" + s + "\" is not a hexadecimal number like \"0x3F\"");
        value = std::stoull(s.substr(2), nullptr, 16);
    } else if (v.is_number_integer()) {
        refuse(ptr, "negative value where an unsigned one is expected");
    } else {
        refuse(ptr, "unsigned integer or \"0x...\" string expected");
    }
    if (value > max) {
        std::ostringstream m;
        m << "value " << value << " out of range (at most " << max << ")";
        refuse(ptr, m.str());
    }
    return value;
}

std::int32_t readInt32(const json& v, const std::string& ptr)
{
    if (!v.is_number_integer())
        refuse(ptr, "integer expected");
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            refuse(ptr, "value out of the 32-bit signed range");
        return static_cast<std::int32_t>(v.get<std::uint64_t>());
    }
    std::int64_t value = v.get<std::int64_t>();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        refuse(ptr, "value out of the 32-bit signed range");
    return static_cast<std::int32_t>(value);
}

bool readBool(const json& v, const std::string& ptr)
{
    if (!v.is_boolean())
        refuse(ptr, "true or false expected");
    return v.get<bool>();
}

const std::string& readString(const json& v, const std::string& ptr)
{
    if (!v.is_string())
        refuse(ptr, "string expected");
    return v.get_ref<const std::string&>();
}

// A fixed-length array read element by element.
template <typename T, std::size_t N, typename ReadOne>
std::array<T, N> readArray(const json& v, const std::string& ptr, const char* what, ReadOne readOne)
{
    if (!v.is_array() || v.size() != N)
        refuse(ptr, std::to_string(N) + " " + what + " expected");
    std::array<T, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = readOne(v[i], ptr + "/" + std::to_string(i));
    return out;
}

// Walks an object's members through a table of readers; a member not in the table is refused.
template <typename Target> using MemberReader = void (*)(const json&, const std::string&, Target&);

template <typename Target, std::size_t N>
void readMembers(const json& object, const std::string& ptr, const char* what,
                 const std::pair<std::string_view, MemberReader<Target>> (&table)[N], Target& target)
{
    if (!object.is_object())
        refuse(ptr, std::string(what) + " must be an object");
    for (const auto& [key, value] : object.items()) {
        std::string memberPtr = ptr + "/" + pointerToken(key);
        bool known = false;
        for (const auto& [name, reader] : table) {
            if (name == key) {
                reader(value, memberPtr, target);
                known = true;
                break;
            }
        }
        if (!known)
            refuse(memberPtr, "unknown key \"" + key + "\" in " + what);
    }
}

void readUnsignedInto(const json& v, const std::string& p, std::uint32_t& out)
{
    out = static_cast<std::uint32_t>(readUnsigned(v, p, 0xFFFFFFFFu));
}

const std::pair<std::string_view, MemberReader<DriverConfig>> kDriverMembers[] = {
    {"codecVendorId",
     [](const json& v, const std::string& p, DriverConfig& c) {
         c.codecVendorId =
             readArray<std::uint16_t, 3>(v, p, "16-bit vendor id words", [](const json& w, auto q) {
                 return static_cast<std::uint16_t>(readUnsigned(w, q, 0xFFFF));
             });
     }},
    {"speakerMask",
     [](const json& v, const std::string& p, DriverConfig& c) { readUnsignedInto(v, p, c.speakerMask); }},
    {"spdifStatus",
     [](const json& v, const std::string& p, DriverConfig& c) { readUnsignedInto(v, p, c.spdifStatus); }},
    {"spdifLockedStatus",
     [](const json& v, const std::string& p, DriverConfig& c) {
         if (v.is_null()) {
             c.spdifLockedStatus.reset();
             return;
         }
         std::uint32_t word = 0;
         readUnsignedInto(v, p, word);
         c.spdifLockedStatus = word;
     }},
    {"eqFrequencies",
     [](const json& v, const std::string& p, DriverConfig& c) {
         c.eqFrequencies = readArray<std::int32_t, 10>(v, p, "frequencies", [](const json& f, auto q) {
             std::int32_t hz = readInt32(f, q);
             if (hz <= 0)
                 refuse(q, "a frequency must be above 0 Hz");
             return hz;
         });
     }},
    {"eqEnableMask",
     [](const json& v, const std::string& p, DriverConfig& c) {
         c.eqEnableMask = static_cast<std::int32_t>(readUnsigned(v, p, 0x7FFFFFFF));
     }},
    {"eqGains",
     [](const json& v, const std::string& p, DriverConfig& c) {
         c.eqGains = readArray<std::int32_t, 10>(v, p, "gains",
                                                 [](const json& g, auto q) { return readInt32(g, q); });
     }},
    {"hasEqualizer",
     [](const json& v, const std::string& p, DriverConfig& c) { c.hasEqualizer = readBool(v, p); }},
    {"listenerReadFails",
     [](const json& v, const std::string& p, DriverConfig& c) { c.listenerReadFails = readBool(v, p); }},
    {"initialEnvironment",
     [](const json& v, const std::string& p, DriverConfig& c) {
         c.initialEnvironment = static_cast<int>(readUnsigned(v, p, 25));
     }},
    {"voiceCancel",
     [](const json& v, const std::string& p, DriverConfig& c) { c.voiceCancel = readInt32(v, p); }},
    {"pitchShift",
     [](const json& v, const std::string& p, DriverConfig& c) { c.pitchShift = readInt32(v, p); }},
    {"eaxEnable",
     [](const json& v, const std::string& p, DriverConfig& c) { c.eaxEnable = readInt32(v, p); }},
    {"agcEnable",
     [](const json& v, const std::string& p, DriverConfig& c) { c.agcEnable = readInt32(v, p); }},
};

// The reference string ends the interface path; separators in it would make paths ambiguous.
void checkPathText(const std::string& text, const std::string& ptr, const char* what,
                   std::string_view forbidden)
{
    if (text.empty())
        refuse(ptr, std::string(what) + " must not be empty");
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || forbidden.find(static_cast<char>(c)) != std::string_view::npos)
            refuse(ptr, std::string(what) + " contains a character that cannot appear in a device path");
    }
}

const std::pair<std::string_view, MemberReader<InterfaceDesc>> kInterfaceMembers[] = {
    {"class",
     [](const json& v, const std::string& p, InterfaceDesc& i) {
         auto guid = platform::Guid::parse(readString(v, p));
         if (!guid)
             refuse(p, "\"" + v.get<std::string>() +
                           "\" is not a GUID like {6994AD04-93EF-11D0-A3CC-00A0C9223196}");
         i.classGuid = *guid;
     }},
    {"reference",
     [](const json& v, const std::string& p, InterfaceDesc& i) {
         i.reference = readString(v, p);
         checkPathText(i.reference, p, "reference", "\\/#");
         // A client names the interface in its open request, which has room for this much.
         if (i.reference.size() > platform::wire::kMaxInput)
             refuse(p, "reference is " + std::to_string(i.reference.size()) + " bytes long, more than the " +
                           std::to_string(platform::wire::kMaxInput) + " a client can open");
     }},
};

// Which required members each object kind lacks is checked after the walk.
void requireMember(const json& object, const std::string& ptr, const char* key, const char* what)
{
    if (!object.contains(key))
        refuse(ptr, std::string(what) + " has no \"" + key + "\"");
}

const std::pair<std::string_view, MemberReader<DeviceDesc>> kDeviceMembers[] = {
    {"instanceId",
     [](const json& v, const std::string& p, DeviceDesc& d) {
         d.instanceId = readString(v, p);
         checkPathText(d.instanceId, p, "instanceId", "/#");
     }},
    {"interfaces",
     [](const json& v, const std::string& p, DeviceDesc& d) {
         if (!v.is_array())
             refuse(p, "interfaces must be an array");
         std::set<std::pair<std::string, std::string>> seen;
         for (std::size_t i = 0; i < v.size(); ++i) {
             std::string ip = p + "/" + std::to_string(i);
             InterfaceDesc iface;
             readMembers(v[i], ip, "an interface", kInterfaceMembers, iface);
             requireMember(v[i], ip, "class", "an interface");
             requireMember(v[i], ip, "reference", "an interface");
             std::string upperRef;
             for (char c : iface.reference)
                 upperRef += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             if (!seen.emplace(iface.classGuid.toString(), upperRef).second)
                 refuse(ip, "interface \"" + iface.reference + "\" of this class is listed twice");
             d.interfaces.push_back(std::move(iface));
         }
     }},
    {"driver", [](const json& v, const std::string& p,
                  DeviceDesc& d) { readMembers(v, p, "driver", kDriverMembers, d.driver); }},
    {"mixer",
     [](const json& v, const std::string& p, DeviceDesc& d) {
         MixerDescRefusal refusal;
         d.mixer = readMixerDesc(v, p, refusal);
         if (!d.mixer)
             refuse(refusal.pointer, refusal.reason);
     }},
};

// A node file a client would not read makes the device vanish for every client.
void checkPublishable(const DeviceDesc& device, std::size_t index, const std::string& ptr)
{
    platform::DeviceNode node{
        device.instanceId, platform::deviceSocketFileName(index, platform::newPublicationName()), {}};
    for (const auto& iface : device.interfaces)
        node.interfaces.push_back({iface.classGuid, iface.reference, interfacePath(device, iface)});
    const std::size_t size = platform::formatDeviceNode(node).size();
    if (size > platform::kMaxNodeFileSize)
        refuse(ptr, "the device's published node would be " + std::to_string(size) +
                        " bytes, more than the " + std::to_string(platform::kMaxNodeFileSize) +
                        " a client reads; shorten the instance id or list fewer interfaces");
}

const std::pair<std::string_view, MemberReader<Machine>> kMachineMembers[] = {
    {"name", [](const json& v, const std::string& p, Machine& m) { m.name = readString(v, p); }},
    {"description",
     [](const json& v, const std::string& p, Machine& m) { m.description = readString(v, p); }},
    {"devices",
     [](const json& v, const std::string& p, Machine& m) {
         if (!v.is_array())
             refuse(p, "devices must be an array");
         std::set<std::string> ids;
         for (std::size_t i = 0; i < v.size(); ++i) {
             std::string dp = p + "/" + std::to_string(i);
             DeviceDesc device;
             readMembers(v[i], dp, "a device", kDeviceMembers, device);
             requireMember(v[i], dp, "instanceId", "a device");
             std::string upperId;
             for (char c : device.instanceId)
                 upperId += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             // Paths are compared without regard to case, so ids differing only in case collide.
             if (!ids.insert(upperId).second)
                 refuse(dp + "/instanceId", "instance id \"" + device.instanceId + "\" is used twice");
             checkPublishable(device, i, dp);
             m.devices.push_back(std::move(device));
         }
     }},
    {"cd",
     [](const json& v, const std::string& p, Machine& m) {
         CdDescRefusal refusal;
         m.cd = readCdDriveDesc(v, p, refusal);
         if (!m.cd)
             refuse(refusal.pointer, refusal.reason);
     }},
};

} // namespace

std::string LoadError::message() const
{
    std::string out = file;
    if (line > 0)
        out += ":" + std::to_string(line);
    return out + ": " + reason;
}

std::optional<Machine> parseMachine(std::string_view text, const std::string& fileName, LoadError& error)
{
    error = LoadError{fileName, 0, {}};
    const std::optional<ParsedDescription> parsed = parseDescription(text, error);
    if (!parsed)
        return std::nullopt;
    Machine machine;
    try {
        readMembers(parsed->document, "", "a machine description", kMachineMembers, machine);
        requireMember(parsed->document, "", "devices", "the machine description");
    } catch (const Refusal& r) {
        refuseAt(parsed->locator, r.pointer, r.reason, error);
        return std::nullopt;
    } catch (const std::exception& e) { // a reader's own bug must not take the daemon down
        error.reason = e.what();
        return std::nullopt;
    }
    if (machine.name.empty())
        machine.name = std::filesystem::path(fileName).stem().string();
    return machine;
}

std::optional<Machine> loadMachine(const std::filesystem::path& file, LoadError& error)
{
    // A FIFO or a device (/dev/zero) named as the description is refused before it can hang or
    // flood the daemon.
    std::string content;
    if (const std::error_code failure = platform::readRegularFile(file, kMaxMachineFileSize, content)) {
        std::string reason = platform::outsideFileError(failure, kMaxMachineFileSize);
        if (failure == std::errc::file_too_large)
            reason += "; a machine description is a few KiB";
        error = LoadError{file.string(), 0, reason};
        return std::nullopt;
    }
    return parseMachine(content, file.string(), error);
}

std::string interfacePath(const DeviceDesc& device, const InterfaceDesc& iface)
{
    std::string path = "\\\\?\\";
    for (char c : device.instanceId)
        path += c == '\\' ? '#' : c;
    path += "#" + iface.classGuid.toString() + "\\" + iface.reference;
    return path;
}

} // namespace sim

#pragma once
// A published device node: the file a driver writes in <runtime dir>/devices/ for each device it
// serves, next to the socket that answers for it. Written by the driver, read by
// makeRuntimeDirDevices(); one definition for both sides.
//
//   devices/<n>.json   {"instanceId": "...", "socket": "<n>.sock",
//                       "interfaces": [{"class": "{GUID}", "reference": "WAVE", "path": "\\?\..."}]}
//   devices/<n>.sock   Unix stream socket speaking platform/device_protocol.h
//
// <n> is the publication order (0, 1, ...). Node files are replaced atomically, so a reader sees
// either a whole node or none. Parsing never throws; a file over kMaxNodeFileSize is refused.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/guid.h"

namespace platform {

struct DeviceNodeInterface {
    Guid classGuid;
    std::string reference;
    std::string path; // Windows form, as published (mixed case allowed)
};

struct DeviceNode {
    std::string instanceId;
    std::string socket; // file name inside the devices folder
    std::vector<DeviceNodeInterface> interfaces;
};

inline constexpr std::size_t kMaxNodeFileSize = 64 * 1024;

std::filesystem::path devicesFolder(const std::filesystem::path& runtimeDir);
std::string deviceNodeFileName(std::size_t index); // "<n>.json"
// "<n>-<publication>.sock": each publication names its sockets anew, so a client that connects to
// the socket a node named knows it still speaks to that publication without looking at the node
// file again, and a driver that came back with other devices is never mistaken for the old one.
std::string deviceSocketFileName(std::size_t index, std::string_view publication);
// A fresh publication name: 16 hexadecimal digits from the system's random source.
std::string newPublicationName();
// The index of a node file name ("12.json" -> 12); nullopt for anything else.
std::optional<std::size_t> deviceNodeIndex(std::string_view fileName);

std::string formatDeviceNode(const DeviceNode& node);
std::optional<DeviceNode> parseDeviceNode(std::string_view text);
// Reads and parses a node file: opened without blocking and without following a link, only a
// regular file, at most kMaxNodeFileSize bytes. nullopt when it is missing, not such a file, or
// not a node.
std::optional<DeviceNode> readDeviceNodeFile(const std::filesystem::path& file);

// Equality of two interface paths as the device manager compares them: ASCII case ignored.
bool sameInterfacePath(std::string_view a, std::string_view b);

} // namespace platform

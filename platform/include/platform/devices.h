#pragma once
// Device discovery and device control: the stand-in for enumerating present device interfaces
// and for open / one device-control request / close.
//
// Devices are published by a driver (here the simulated driver) in the runtime directory. An
// interface path has the Windows form
//   \\?\PCI#VEN_8086&DEV_2415&SUBSYS_00000000&REV_01#3&13C0B0C5&0&FD#{6994AD04-...}\WAVE
// and opening one matches the path without regard to case, so callers may upper-case it.
//
// Everything here blocks the calling thread for the duration of the file-system and socket
// calls (microseconds on a local machine) and is safe to use from one thread per object.
// Failures are reported through the results (null, nullopt, false); nothing throws.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/guid.h"

namespace platform {

// A snapshot of the present devices that expose at least one interface of one class.
// Indices are stable for the life of the snapshot; devices come in publication order.
class DeviceList {
public:
    virtual ~DeviceList() = default;

    virtual std::size_t deviceCount() const = 0;
    // The device's instance id, e.g. "PCI\VEN_8086&DEV_2415&SUBSYS_00000000&REV_01\3&13C0B0C5&0&FD".
    // nullopt when it cannot be read.
    virtual std::optional<std::string> instanceId(std::size_t device) const = 0;
    // Interfaces of the list's class on that device, in the order the driver registered them.
    virtual std::size_t interfaceCount(std::size_t device) const = 0;
    // The interface path in the Windows form above; nullopt when it cannot be read.
    virtual std::optional<std::string> interfacePath(std::size_t device, std::size_t iface) const = 0;
};

// An open device: one connection to the driver, closed when the object is destroyed.
class DeviceHandle {
public:
    virtual ~DeviceHandle() = default;

    // Sends one device-control request. `input` is the request (for example the 24-byte
    // property request), `output` the value buffer: its content is sent with the request and
    // replaced by what the driver returns. `returned` receives the byte count the driver wrote.
    // Returns the driver's status: 0 on success, an NTSTATUS-style failure code otherwise
    // (kStatus* below). A broken connection gives kStatusDeviceGone.
    virtual std::uint32_t control(std::uint32_t code, std::span<const std::uint8_t> input,
                                  std::span<std::uint8_t> output, std::uint32_t& returned) = 0;

    bool succeeded(std::uint32_t code, std::span<const std::uint8_t> input, std::span<std::uint8_t> output)
    {
        std::uint32_t returned = 0;
        return control(code, input, output, returned) == 0;
    }
};

inline constexpr std::uint32_t kStatusSuccess = 0;
inline constexpr std::uint32_t kStatusInvalidParameter = 0xC000000D;
inline constexpr std::uint32_t kStatusInvalidDeviceRequest = 0xC0000010;
inline constexpr std::uint32_t kStatusNotFound = 0xC0000225;
inline constexpr std::uint32_t kStatusBufferTooSmall = 0xC0000023;
inline constexpr std::uint32_t kStatusDeviceGone = 0xC00000B6; // the connection broke
// The device is there but its driver takes no more clients just now (too many connections).
inline constexpr std::uint32_t kStatusDeviceBusy = 0x80000011;

// The kernel-streaming property request code.
inline constexpr std::uint32_t kIoctlKsProperty = 0x2F0003;

class Devices {
public:
    virtual ~Devices() = default;

    // Present devices exposing interfaces of `interfaceClass`; null when the list cannot be made
    // (for example the runtime directory does not exist). An empty list is not a failure. A
    // device whose driver is busy is present.
    virtual std::unique_ptr<DeviceList> presentDevices(const Guid& interfaceClass) = 0;

    // Opens an interface path (compared without regard to case). Null when no present device
    // publishes that path or its driver is gone. When the device is there but its driver cannot
    // take the connection now, every request on the handle returns kStatusDeviceBusy, so callers
    // can tell "no such device" from "try again later".
    virtual std::unique_ptr<DeviceHandle> open(std::string_view interfacePath) = 0;
};

// The backend that reads device nodes published in `runtimeDir` (see platform/system.h for the
// default) and talks to their sockets.
std::unique_ptr<Devices> makeRuntimeDirDevices(std::filesystem::path runtimeDir);

} // namespace platform

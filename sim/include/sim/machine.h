#pragma once
// A machine description: what the simulated driver publishes and how its hardware starts out.
// Read from sim/machines/*.json. See the README for the format.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/guid.h"
#include "sim/cd_drive.h"
#include "sim/mixer_topology.h"

namespace sim {

// One device interface: its class and the reference string after the class GUID in its path
// ("WAVE", "TOPOLOGY", ...).
struct InterfaceDesc {
    platform::Guid classGuid;
    std::string reference;
};

// How the driver's hardware starts out and behaves. Fields are added as features need them;
// every field has a default so descriptions only say what differs.
struct DriverConfig {
    std::array<std::uint16_t, 3> codecVendorId{0x5A51, 0x4720, 0x0000}; // type 10 by default
    std::uint32_t speakerMask = 0x3;
    std::uint32_t spdifStatus = 0;                  // status word as the codec reports it
    std::optional<std::uint32_t> spdifLockedStatus; // the word reported once a relock succeeds
    std::array<std::int32_t, 10> eqFrequencies{31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    bool hasEqualizer = true;       // false: the equalizer set is refused
    bool listenerReadFails = false; // reads of the listener set fail
    int initialEnvironment = 0;     // preset loaded into the listener record at start
    std::int32_t voiceCancel = 0;
    std::int32_t pitchShift = 0;
    std::int32_t eaxEnable = 0;
    std::int32_t agcEnable = 0;
    std::int32_t eqEnableMask = 0;          // equalizer record value 0 at start (0x3FF = on)
    std::array<std::int32_t, 10> eqGains{}; // band gains at start, 1/100 dB
};

struct DeviceDesc {
    std::string instanceId; // "PCI\VEN_8086&DEV_2415&SUBSYS_00000000&REV_01\3&13C0B0C5&0&FD"
    std::vector<InterfaceDesc> interfaces;
    DriverConfig driver;
    std::optional<MixerDesc> mixer; // the device's mixer, if it has one
};

struct Machine {
    std::string name; // from the file, for messages
    std::string description;
    std::vector<DeviceDesc> devices;
    std::optional<CdDriveDesc> cd; // the machine's CD drive, if it has one
};

// The interface class every audio device interface is published under (KSCATEGORY_AUDIO).
inline const platform::Guid kAudioInterfaceClass =
    platform::Guid::fromString("{6994AD04-93EF-11D0-A3CC-00A0C9223196}");

struct LoadError {
    std::string file;
    int line = 0; // 1-based; 0 when the error is not tied to a line
    std::string reason;
    std::string message() const; // "FILE:LINE: REASON"
};

// Bounds of a description: far beyond any real machine, small enough that loading one can never
// exhaust the daemon's time or memory.
inline constexpr std::size_t kMaxMachineFileSize = 1024 * 1024;
inline constexpr std::size_t kMaxMachineNesting = 64;

// Parses a description. On failure returns nullopt and fills `error` (never throws). A device
// whose published node a client would not accept (platform/device_node.h) is refused.
std::optional<Machine> loadMachine(const std::filesystem::path& file, LoadError& error);
std::optional<Machine> parseMachine(std::string_view text, const std::string& fileName, LoadError& error);

// The Windows-form interface path of one interface of a device:
// \\?\<instance id with '\' replaced by '#'>#<class guid>\<reference>
std::string interfacePath(const DeviceDesc& device, const InterfaceDesc& iface);

} // namespace sim

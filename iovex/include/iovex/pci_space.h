#pragma once
// PCI configuration space as the probe reads it: by bus number and function address, the way a
// kernel's bus-data interface hands it out. Only the first PCI segment (domain 0) is addressed,
// since a request names a bus and a slot and nothing more.
//
// Implementations are used from one thread at a time (the probe serialises its queries); reads
// block for the duration of the underlying file access and never throw.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace iovex {

struct PciFunctionAddress {
    unsigned device = 0;   // 0..31
    unsigned function = 0; // 0..7
};

class PciSpace {
public:
    virtual ~PciSpace() = default;

    // Reads the first buffer.size() bytes (at most 256) of the configuration space of
    // (bus, address). Returns 0 when the bus does not exist, so a caller can skip it after one
    // read. On an existing bus it returns buffer.size(): bytes the function does not provide
    // (an absent function, an unreadable file, bytes past what the file holds) read as 0xFF,
    // as a read that no device answers does on the hardware.
    virtual std::size_t read(unsigned bus, PciFunctionAddress address, std::span<std::uint8_t> buffer) = 0;
};

// Configuration space from a sysfs-like tree: one folder per function named
// "DDDD:BB:DD.F" (domain, bus, device, function in hexadecimal) holding a "config" file. The
// folder is listed once, here; each read opens only the file of a function that exists.
// Returns nullptr when the folder cannot be listed (no PCI tree to probe).
std::unique_ptr<PciSpace> openSysfsPciSpace(const std::filesystem::path& root);

// $OSTREL_PCI_ROOT, else /sys/bus/pci/devices. Read from the environment on every call.
std::filesystem::path defaultPciRoot();

} // namespace iovex

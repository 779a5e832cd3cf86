#pragma once
// Writes small PCI trees shaped like /sys/bus/pci/devices: one "DDDD:BB:DD.F/config" per
// function. The id sits at offset 0; every other byte is its offset plus a per-function tag, so
// a register read tells which function answered.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

struct PciFunction {
    unsigned bus, device, function;
    std::uint32_t pciId; // device id * 0x10000 + vendor id
    std::uint8_t tag = 0;
    std::size_t configBytes = 256; // the kernel gives unprivileged readers only 64
    unsigned domain = 0;
};

inline std::string pciFolderName(const PciFunction& f)
{
    char name[16];
    std::snprintf(name, sizeof name, "%04x:%02x:%02x.%x", f.domain, f.bus, f.device, f.function);
    return name;
}

inline std::vector<std::uint8_t> pciConfigBytes(const PciFunction& f)
{
    std::vector<std::uint8_t> bytes(f.configBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] =
            i < 4 ? static_cast<std::uint8_t>(f.pciId >> (8 * i)) : static_cast<std::uint8_t>(i + f.tag);
    return bytes;
}

inline void writePciFunction(const std::filesystem::path& root, const PciFunction& f)
{
    auto dir = root / pciFolderName(f);
    std::filesystem::create_directories(dir);
    auto bytes = pciConfigBytes(f);
    std::ofstream(dir / "config", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::filesystem::path writePciTree(const std::filesystem::path& root,
                                          const std::vector<PciFunction>& functions)
{
    std::filesystem::create_directories(root);
    for (const auto& f : functions)
        writePciFunction(root, f);
    return root;
}

// The 32-bit register at `offset` of a function written by writePciFunction.
inline std::uint32_t pciRegister(const PciFunction& f, std::size_t offset)
{
    auto bytes = pciConfigBytes(f);
    return std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 |
           std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24;
}

} // namespace testsupport

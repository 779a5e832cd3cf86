#pragma once
// The PCI probe: answers "is there a PCI function with this vendor and device id, and what does
// its configuration space hold" through one device-control request, with the rules of the probe
// driver it stands in for. On Linux user programs can read configuration space themselves, so
// the probe lives in-process: constructing a Probe is loading the driver, and everyone holding
// the same Probe shares its found flag and recorded function, as every opener of the driver did.
//
// Thread safety: requests may come from any thread; one request's search and read never
// interleave with another's. Requests block while configuration space is read. Nothing throws.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "iovex/pci_space.h"

namespace iovex {

// The one request the probe answers: device type 0x9C72, function 0x903, buffered, read access.
inline constexpr std::uint32_t kQueryPciIdCode = 0x9C72640C;

enum class Status : std::uint32_t {
    Success = 0,
    InvalidParameter = 0xC000000D, // input not exactly 4 bytes, or output shorter than 4
    NotImplemented = 0xC0000002,   // any other control code
};

struct Reply {
    Status status = Status::Success;
    std::size_t bytesReturned = 0; // 4 for an answered query, else 0
};

class Probe {
public:
    // Found flag clear, nothing recorded. `space` may not be null.
    explicit Probe(std::unique_ptr<PciSpace> space);

    // One device-control request. `input` holds the query value v (little-endian, exactly 4
    // bytes); on success the 4-byte answer is written at the start of `output`, the rest of
    // `output` is left alone.
    Reply deviceControl(std::uint32_t code, std::span<const std::uint8_t> input,
                        std::span<std::uint8_t> output);

    // The query itself, for v:
    // - low 16 bits 0xFFFF: forget the found function, answer 0;
    // - v above 0x100: search for vendor = low half, device = high half; a match records the last
    //   matching function in (bus, device, function) order, no match changes nothing; the
    //   functions present are read once per probe (since load or the last reset), so a function
    //   that appears later is seen after a reset;
    // - nothing found since load or reset: answer 0;
    // - else the 32-bit value at byte offset v of the recorded function's configuration space
    //   when v < 0xFC, otherwise the value at offset 0 (its PCI id).
    std::uint32_t query(std::uint32_t v);

private:
    struct Recorded {
        unsigned bus = 0;
        std::uint8_t slot = 0; // device in bits 0..4, function in bits 5..7
    };

    // A function that answered the header read of the bus scan, in search order.
    struct Present {
        Recorded where;
        std::uint16_t vendor = 0;
        std::uint16_t device = 0;
    };
    // The bus scan reads every header once per probe (from load or the last reset) and the
    // searches of that probe look in its result: a full identification asks for several ids,
    // and reading configuration space is by far the dearest part of a search.
    const std::vector<Present>& presentFunctions();
    bool search(std::uint16_t vendor, std::uint16_t device, Recorded& match);

    std::mutex mutex_;
    std::unique_ptr<PciSpace> space_;
    bool found_ = false;
    Recorded recorded_;
    bool scanned_ = false;
    std::vector<Present> present_;
};

// Loads the probe over the PCI tree at `root` (defaultPciRoot() for the machine's own). nullptr
// when that tree cannot be listed: the probe is then not available at all.
std::unique_ptr<Probe> loadProbe(const std::filesystem::path& root);

} // namespace iovex

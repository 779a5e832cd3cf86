#include "iovex/probe.h"

#include <array>

namespace iovex {
namespace {

constexpr std::uint32_t kResetMarker = 0xFFFF; // low half of a reset request
constexpr std::uint32_t kSmallestId = 0x100;   // values above this are PCI ids, not offsets
constexpr std::uint32_t kLastRegister = 0xFC;  // offsets from here on answer the id at 0
constexpr std::uint16_t kNoFunction = 0xFFFF;  // vendor id read where no function answers
constexpr unsigned kBuses = 255;               // bus 255 is never searched
constexpr unsigned kDevices = 32;
constexpr unsigned kFunctions = 8;
constexpr std::size_t kHeaderBytes = 64;
constexpr std::size_t kConfigBytes = 256;

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

} // namespace

Probe::Probe(std::unique_ptr<PciSpace> space) : space_(std::move(space)) {}

Reply Probe::deviceControl(std::uint32_t code, std::span<const std::uint8_t> input,
                           std::span<std::uint8_t> output)
{
    if (code != kQueryPciIdCode)
        return {Status::NotImplemented, 0};
    if (input.size() != 4 || output.size() < 4)
        return {Status::InvalidParameter, 0};
    std::uint32_t answer = query(le32(input.data()));
    for (int i = 0; i < 4; ++i)
        output[i] = static_cast<std::uint8_t>(answer >> (8 * i));
    return {Status::Success, 4};
}

std::uint32_t Probe::query(std::uint32_t v)
{
    std::lock_guard lock(mutex_);
    if ((v & 0xFFFF) == kResetMarker) {
        found_ = false;
        scanned_ = false; // a reset starts a new probe, which sees functions added since
        return 0;
    }
    if (v > kSmallestId) {
        Recorded match;
        if (search(static_cast<std::uint16_t>(v & 0xFFFF), static_cast<std::uint16_t>(v >> 16), match)) {
            found_ = true;
            recorded_ = match;
        }
    }
    if (!found_)
        return 0;
    // A function that went away since it was found reads as all-ones, like the hardware.
    std::array<std::uint8_t, kConfigBytes> config;
    config.fill(0xFF);
    space_->read(recorded_.bus, {recorded_.slot & 0x1Fu, unsigned(recorded_.slot) >> 5}, config);
    return le32(config.data() + (v < kLastRegister ? v : 0));
}

const std::vector<Probe::Present>& Probe::presentFunctions()
{
    if (scanned_)
        return present_;
    present_.clear();
    std::array<std::uint8_t, kHeaderBytes> header;
    for (unsigned bus = 0; bus < kBuses; ++bus) {
        for (unsigned dev = 0; dev < kDevices; ++dev) {
            bool busMissing = false;
            for (unsigned fn = 0; fn < kFunctions; ++fn) {
                if (space_->read(bus, {dev, fn}, header) == 0) {
                    busMissing = true;
                    break;
                }
                std::uint16_t readVendor = static_cast<std::uint16_t>(header[0] | header[1] << 8);
                std::uint16_t readDevice = static_cast<std::uint16_t>(header[2] | header[3] << 8);
                if (readVendor != kNoFunction)
                    present_.push_back(
                        {{bus, static_cast<std::uint8_t>(dev | fn << 5)}, readVendor, readDevice});
            }
            if (busMissing)
                break;
        }
    }
    scanned_ = true;
    return present_;
}

bool Probe::search(std::uint16_t vendor, std::uint16_t device, Recorded& match)
{
    bool matched = false;
    for (const Present& function : presentFunctions()) {
        if (function.vendor == vendor && function.device == device) {
            match = function.where;
            matched = true; // keep going: the last match in search order is recorded
        }
    }
    return matched;
}

std::unique_ptr<Probe> loadProbe(const std::filesystem::path& root)
{
    auto space = openSysfsPciSpace(root);
    if (!space)
        return nullptr;
    return std::make_unique<Probe>(std::move(space));
}

} // namespace iovex

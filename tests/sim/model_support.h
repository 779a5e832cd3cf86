/*
 * Turns a property request to the simulated driver into one call and its answer, so that tests can
 * work with plain values. A test loads a machine by name, builds a model from it and passes byte
 * buffers through request(), on which write32 and read are built. The le32 and f32 helpers encode
 * values as little-endian bytes, and the *At functions decode them again. Requests go to device 0
 * unless a caller names another.
 */
#pragma once
// Helpers shared by the driver model tests: the shipped machines and one-line property requests.

#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/devices.h"
#include "sim/driver_model.h"
#include "sim/machine.h"
#include "sim/property_sets.h"

namespace modeltest {

inline std::filesystem::path machinesDir()
{
    return std::filesystem::path(OSTREL_SOURCE_DIR) / "sim" / "machines";
}

// A machine that fails to load marks the test as failed but does not stop it; the caller continues
// with an empty machine.
inline sim::Machine shippedMachine(const std::string& name)
{
    sim::LoadError error;
    auto machine = sim::loadMachine(machinesDir() / (name + ".json"), error);
    if (!machine) {
        ADD_FAILURE() << error.message();
        return {};
    }
    return *machine;
}

struct Answer {
    std::uint32_t status = 0;
    std::uint32_t returned = 0;
    std::vector<std::uint8_t> value;
};

inline Answer request(sim::DriverModel& model, const platform::Guid& set, std::uint32_t id,
                      std::uint32_t flags, std::vector<std::uint8_t> value, std::size_t device = 0)
{
    Answer a;
    a.value = std::move(value);
    // A value no test expects, so a count the model never set stands out.
    a.returned = 0xDEAD;
    a.status = model.handleProperty(device, set, id, flags, a.value, a.returned);
    return a;
}

inline std::vector<std::uint8_t> le32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

inline std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t offset)
{
    // at() throws on a buffer that is too short instead of reading past its end.
    return static_cast<std::uint32_t>(b.at(offset)) | static_cast<std::uint32_t>(b.at(offset + 1)) << 8 |
           static_cast<std::uint32_t>(b.at(offset + 2)) << 16 |
           static_cast<std::uint32_t>(b.at(offset + 3)) << 24;
}

inline std::int32_t i32At(const std::vector<std::uint8_t>& b, std::size_t offset)
{
    return static_cast<std::int32_t>(u32At(b, offset));
}

inline float f32At(const std::vector<std::uint8_t>& b, std::size_t offset)
{
    return std::bit_cast<float>(u32At(b, offset));
}

inline std::vector<std::uint8_t> f32(float f)
{
    return le32(std::bit_cast<std::uint32_t>(f));
}

// Writes one 4-byte value and expects the driver to accept it.
inline void write32(sim::DriverModel& model, const platform::Guid& set, std::uint32_t id,
                    std::vector<std::uint8_t> v)
{
    auto a = request(model, set, id, sim::kPropertyWrite, std::move(v));
    // A fatal assertion leaves only this function, so the calling test runs on after a refused
    // write.
    ASSERT_EQ(a.status, platform::kStatusSuccess) << "write of id " << id;
}

inline std::vector<std::uint8_t> read(sim::DriverModel& model, const platform::Guid& set, std::uint32_t id,
                                      std::size_t size, std::size_t device = 0)
{
    // The buffer length doubles as the expected count, and the buffer is returned even when the
    // read fails.
    auto a = request(model, set, id, sim::kPropertyRead, std::vector<std::uint8_t>(size), device);
    EXPECT_EQ(a.status, platform::kStatusSuccess) << "read of id " << id;
    EXPECT_EQ(a.returned, size);
    return a.value;
}

} // namespace modeltest

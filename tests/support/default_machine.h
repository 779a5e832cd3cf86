#pragma once
// The machine description the suite installs as its default, loaded for tests that run a driver
// in process.

#include <gtest/gtest.h>

#include <filesystem>

#include "sim/machine.h"

namespace testsupport {

inline sim::Machine defaultMachine()
{
    sim::LoadError error;
    auto machine =
        sim::loadMachine(std::filesystem::path(OSTREL_SOURCE_DIR) / "sim/machines/default.json", error);
    EXPECT_TRUE(machine) << error.message();
    return machine.value_or(sim::Machine{});
}

} // namespace testsupport

#pragma once
// The simulated driver running in-process on the test's runtime directory, loaded from one of
// the machine descriptions in sim/machines, with the platform's device client to reach it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/devices.h"
#include "sandbox.h"
#include "sim/driver_server.h"
#include "sim/machine.h"

namespace drvctltest {

inline sim::Machine loadMachine(const std::string& name)
{
    sim::LoadError error;
    auto machine =
        sim::loadMachine(std::filesystem::path(OSTREL_SOURCE_DIR) / "sim/machines" / (name + ".json"), error);
    EXPECT_TRUE(machine) << error.message();
    return machine.value_or(sim::Machine{});
}

struct SimDriver {
    explicit SimDriver(const std::string& machineName)
        : server(loadMachine(machineName), testsupport::sandbox().runtime),
          devices(platform::makeRuntimeDirDevices(testsupport::sandbox().runtime))
    {
        EXPECT_TRUE(server.start()) << server.error();
    }

    sim::DriverServer server;
    std::unique_ptr<platform::Devices> devices;
};

} // namespace drvctltest

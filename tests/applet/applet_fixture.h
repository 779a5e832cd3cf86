#pragma once
// The applet over the simulated driver in-process: a machine description (one of sim/machines,
// or default.json with some members of its driver or mixer changed), the platform's device and
// mixer clients, configured DirectX components and scripted dialogs.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "applet.h"
#include "platform/devices.h"
#include "platform/directx.h"
#include "platform/mixer.h"
#include "sandbox.h"
#include "sim/driver_server.h"
#include "ui/scripted_services.h"

namespace applettest {

inline std::filesystem::path machinePath(const std::string& name)
{
    return std::filesystem::path(OSTREL_SOURCE_DIR) / "sim/machines" / (name + ".json");
}

// default.json with `edit` applied to its JSON, written into the sandbox.
inline std::filesystem::path defaultMachineWith(const std::function<void(nlohmann::json& device)>& edit)
{
    std::ifstream in(machinePath("default"));
    nlohmann::json machine = nlohmann::json::parse(in);
    edit(machine["devices"][0]);
    const auto file = testsupport::sandbox().base / "machine.json";
    std::ofstream(file) << machine.dump(2);
    return file;
}

inline sim::Machine loadMachine(const std::filesystem::path& file)
{
    sim::LoadError error;
    auto machine = sim::loadMachine(file, error);
    EXPECT_TRUE(machine) << error.reason;
    return machine.value_or(sim::Machine{});
}

struct AppletOnMachine {
    explicit AppletOnMachine(const std::filesystem::path& machineFile,
                             platform::directx::DirectXComponents dx = {})
        : server(loadMachine(machineFile), testsupport::sandbox().runtime),
          devices(platform::makeRuntimeDirDevices(testsupport::sandbox().runtime)),
          mixers(platform::makeRuntimeDirMixers(testsupport::sandbox().runtime)), directx(dx),
          applet(*devices, *mixers, directx, scripted.services())
    {
        EXPECT_TRUE(server.start()) << server.error();
    }

    std::int32_t send(std::uint32_t message, std::intptr_t p1 = 0, std::intptr_t p2 = 0)
    {
        return applet.CPlApplet(0, message, p1, p2);
    }

    sim::DriverServer server;
    std::unique_ptr<platform::Devices> devices;
    std::unique_ptr<platform::Mixers> mixers;
    platform::directx::ConfiguredDirectXPresence directx;
    ui::ScriptedServices scripted;
    zelmora::Applet applet;
};

} // namespace applettest

#pragma once
// The player over the simulated driver in-process, with fake media players, scripted dialogs and
// a chosen screen size. The window is built on Qt's offscreen platform.

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "fake_media_player.h"
#include "main_frame.h"
#include "platform/cdaudio.h"
#include "platform/devices.h"
#include "platform/mixer.h"
#include "platform/virtual_clock.h"
#include "platform/waverec.h"
#include "sandbox.h"
#include "sim/driver_server.h"
#include "ui/scripted_services.h"
#include "vorlane_app.h"
#include "vorlane_view.h"

namespace racktest {

inline std::filesystem::path machinePath(const std::string& name)
{
    return std::filesystem::path(OSTREL_SOURCE_DIR) / "sim/machines" / (name + ".json");
}

inline sim::Machine loadMachine(const std::filesystem::path& file)
{
    sim::LoadError error;
    auto machine = sim::loadMachine(file, error);
    EXPECT_TRUE(machine) << error.reason;
    return machine.value_or(sim::Machine{});
}

struct RackOnMachine {
    explicit RackOnMachine(const std::string& machine = "default", QSize screen = {1024, 768})
        : server(loadMachine(machinePath(machine)), testsupport::sandbox().runtime),
          devices(platform::makeRuntimeDirDevices(testsupport::sandbox().runtime)),
          mixers(platform::makeRuntimeDirMixers(testsupport::sandbox().runtime)),
          recorder(platform::makeSimulatedWaveRecorder(clock)),
          cd(platform::makeSimulatedCdAudio(testsupport::sandbox().runtime, clock)), screenSize(screen)
    {
        EXPECT_TRUE(server.start()) << server.error();
    }

    tumbel::RackServices services() { return servicesWith(player, probe); }

    // The same services with other media players, for tests that play through a real backend.
    tumbel::RackServices servicesWith(platform::MediaPlayer& mediaPlayer, platform::MediaPlayer& mediaProbe)
    {
        return {.devices = *devices,
                .player = mediaPlayer,
                .probe = mediaProbe,
                .mixers = *mixers,
                .recorder = *recorder,
                .cd = *cd,
                .ui = scripted.services(),
                .programDir = testsupport::sandbox().base / "program",
                .loadResources = resources,
                .screenSize = [this] { return screenSize; },
                .screenScale = [this] { return screenScale; }};
    }

    // Builds the window and runs the start-up.
    tumbel::CVorlaneView& start()
    {
        app = std::make_unique<tumbel::CVorlaneApp>(services());
        app->InitInstance();
        return app->view();
    }

    tumbel::CVorlaneView& view() { return app->view(); }
    tumbel::CMainFrame& frame() { return app->frame(); }

    // Closes the window as the Power button does and lets the close run.
    void close()
    {
        frame().close();
        QCoreApplication::processEvents();
    }

    sim::DriverServer server;
    std::unique_ptr<platform::Devices> devices;
    platform::VirtualClock clock; // the simulated engines' time
    std::unique_ptr<platform::Mixers> mixers;
    std::unique_ptr<platform::WaveRecorder> recorder;
    std::unique_ptr<platform::CdAudio> cd;
    FakeMediaPlayer player;
    FakeMediaPlayer probe;
    ui::ScriptedServices scripted;
    QSize screenSize;      // in window units
    qreal screenScale = 1; // screen pixels per window unit
    std::function<tumbel::ResourceModule()> resources;
    std::unique_ptr<tumbel::CVorlaneApp> app;
};

} // namespace racktest

#pragma once
// The Speaker Test page in a sheet against the simulated driver running in-process: the page's
// buttons by speaker, clicks, the driver's effect switch and the writes of it the driver received,
// and a bounded wait for the end of a test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "drvctl/driver_link.h"
#include "drvctl/driver_mixer.h"
#include "platform/directx.h"
#include "platform/mixer.h"
#include "res/resources.h"
#include "sim/driver_server.h"
#include "default_machine.h"
#include "sim/machine.h"
#include "sim/property_sets.h"
#include "speaker_test_page.h"
#include "ui/property_sheet.h"
#include "ui/scripted_services.h"
#include "wave_test_support.h"

namespace speakertest {

using zelmora::CSpkTestPage;

inline constexpr int kFrontLeft = 1031, kFrontRight = 1032, kCenter = 1033, kSubwoofer = 1034,
                     kRearLeft = 1035, kRearRight = 1036;
inline constexpr int kButtons[] = {kFrontLeft, kFrontRight, kCenter, kSubwoofer, kRearLeft, kRearRight};

using testsupport::defaultMachine;

// The bit of each button that is enabled, in the buttons' mask order.
inline std::uint32_t enabledButtons(const CSpkTestPage& page)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < 6; ++i) {
        auto* button = page.control<QPushButton>(kButtons[i]);
        if (button && button->isEnabled())
            bits |= 1u << i;
    }
    return bits;
}

class SpeakerTestPageTest : public ::testing::Test {
protected:
    SpeakerTestPageTest()
        : server(defaultMachine(), testsupport::sandbox().runtime),
          devices(platform::makeRuntimeDirDevices(testsupport::sandbox().runtime)), link(*devices),
          mixers(platform::makeRuntimeDirMixers(testsupport::sandbox().runtime)), mixer(*mixers),
          directx(platform::directx::DirectXComponents{}), context{link, mixer, directx, scripted.services()}
    {
        EXPECT_TRUE(server.start()) << server.error();
        EXPECT_TRUE(link.InitAudioDevice());
        ::setenv("OSTREL_ALSA_DEVICE", wavetest::AlsaCapture::kDevice, 1);
    }
    ~SpeakerTestPageTest() override { ::unsetenv("OSTREL_ALSA_DEVICE"); }

    // The test sound where the applet finds it: the system root is on its search list.
    void installTestSound()
    {
        std::filesystem::copy_file(std::filesystem::path(OSTREL_LIB_DIR) / "zelmora.wav",
                                   testsupport::sandbox().root / "zelmora.wav");
    }

    // A sheet with the Speaker Test page first and another page to switch to.
    void openSheet(CSpkTestPage& page)
    {
        sheet = std::make_unique<ui::PropertySheet>("Ostrel AC97 Audio Configuration");
        sheet->addPage(page, "Speaker Test");
        sheet->addPage(otherPage, "Other");
        sheet->create();
    }

    void click(CSpkTestPage& page, int id)
    {
        QTest::mouseClick(page.control<QPushButton>(id), Qt::LeftButton);
    }

    // Runs the event loop until the test has ended (WM_TESTSOUND_DONE handled), or a generous
    // deadline has passed. Event-driven: each round blocks until something arrives, the deadline's
    // timer at the latest.
    bool waitForEndOfTest(const CSpkTestPage& page,
                          std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        const QDeadlineTimer until(deadline);
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(deadline);
        while (page.player().IsPlaying() && !until.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        return !page.player().IsPlaying();
    }

    std::int32_t driverEaxSwitch() { return link.GetEaxEnable(); }

    // Writes of the EAX switch the driver received.
    std::vector<std::int32_t> eaxSwitchWrites()
    {
        std::vector<std::int32_t> values;
        for (const auto& r : server.requestLog()) {
            if (r.direction == sim::Direction::Set && r.set == sim::kSetEaxOption && r.id == 0)
                values.push_back(r.value.empty() ? -1 : std::int32_t(r.value[0]));
        }
        return values;
    }

    sim::DriverServer server;
    std::unique_ptr<platform::Devices> devices;
    drvctl::DriverLink link;
    std::unique_ptr<platform::Mixers> mixers;
    drvctl::DriverMixer mixer;
    platform::directx::ConfiguredDirectXPresence directx;
    ui::ScriptedServices scripted;
    zelmora::AppletContext context;
    ui::PropertyPage otherPage{zelmora::res::kGeneralTemplate};
    std::unique_ptr<ui::PropertySheet> sheet;
};

} // namespace speakertest

#pragma once
// The Sound Effect page on a property sheet over the simulated driver running in-process: the
// applet's library state after its start-up, the page's window made as the sheet shows it, and
// helpers to read the driver's request log, to drive the modal Properties Editor and to reach
// the registry value the page keeps.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../drvctl/sim_driver.h"
#include "applet_context.h"
#include "drvctl/driver_link.h"
#include "drvctl/driver_mixer.h"
#include "drvctl/property_sets.h"
#include "platform/directx.h"
#include "platform/mixer.h"
#include "platform/registry.h"
#include "sound_effect_page.h"
#include "ui/property_sheet.h"
#include "ui/scripted_services.h"

namespace sfxtest {

using Record = drvctl::EaxListenerProperties;

// One logged request in a form a test can compare: "get eax 0", "set karaoke 1 = -2",
// "set listener 12 = 25.75", "set listener 1 = <record>".
inline std::string describe(const sim::LoggedRequest& r)
{
    std::string set = "?";
    if (r.set == drvctl::DSPROPSETID_EAX20_ListenerProperties)
        set = "listener";
    else if (r.set == drvctl::PROPSETID_Ostrel_Karaoke)
        set = "karaoke";
    else if (r.set == drvctl::PROPSETID_Ostrel_EaxOption)
        set = "eax";
    else if (r.set == drvctl::PROPSETID_Ostrel_Agc)
        set = "agc";
    else if (r.set == drvctl::PROPSETID_Ostrel_Codec)
        set = "codec";
    std::string text =
        (r.direction == sim::Direction::Get ? "get " : "set ") + set + " " + std::to_string(r.id);
    if (r.direction == sim::Direction::Set) {
        if (r.value.size() == 4) {
            const bool floatField = set == "listener" && r.id >= 2 && r.id <= 14 && r.id != 2 && r.id != 3 &&
                                    r.id != 7 && r.id != 9 && r.id != 11;
            if (floatField) {
                float f = 0;
                std::memcpy(&f, r.value.data(), 4);
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, "%g", f);
                text += std::string(" = ") + buffer;
            } else {
                std::int32_t i = 0;
                std::memcpy(&i, r.value.data(), 4);
                text += " = " + std::to_string(i);
            }
        } else {
            text += " = <record>";
        }
    }
    return text;
}

class SoundEffectFixture : public ::testing::Test {
protected:
    explicit SoundEffectFixture(const std::string& machine = "default") : driver(machine) {}

    void TearDown() override { closeSheet(); }

    // The applet's start-up as far as the page depends on it.
    void startLink()
    {
        ASSERT_TRUE(link.InitAudioDevice());
        ASSERT_TRUE(link.CheckDevicePath());
        link.GetCodecVendorId();
        link.IdentifyCodec();
    }

    // Makes the sheet with the page and shows it, which runs the page's start-up; the request
    // log then starts with that start-up.
    void openPage()
    {
        driver.server.clearRequestLog();
        page = std::make_unique<zelmora::CSndEfctPage>(context);
        sheet = std::make_unique<ui::PropertySheet>("Ostrel AC97 Audio Configuration");
        sheet->addPage(*page, "Sound Effect");
        sheet->create();
        sheet->show();
        ASSERT_TRUE(page->hasWindow());
    }

    void closeSheet()
    {
        if (sheet) {
            sheet->destroyWindow();
            sheet.reset();
        }
        page.reset();
    }

    template <class T> T* control(int id) const { return page->control<T>(id); }

    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        for (const sim::LoggedRequest& r : driver.server.requestLog())
            out.push_back(describe(r));
        return out;
    }
    void clearLog() { driver.server.clearRequestLog(); }

    Record driverRecord()
    {
        Record::Bytes bytes{};
        EXPECT_TRUE(link.GetListenerProperty(drvctl::DSPROPERTY_EAXLISTENER_ALLPARAMETERS, bytes));
        return Record::decode(bytes);
    }
    Record::Bytes driverBytes()
    {
        Record::Bytes bytes{};
        EXPECT_TRUE(link.GetListenerProperty(drvctl::DSPROPERTY_EAXLISTENER_ALLPARAMETERS, bytes));
        return bytes;
    }
    void setDriverRecord(const Record::Bytes& bytes)
    {
        ASSERT_TRUE(link.SetListenerProperty(drvctl::DSPROPERTY_EAXLISTENER_ALLPARAMETERS, bytes));
    }

    static void storeCustom(std::span<const std::uint8_t> bytes)
    {
        platform::Registry registry;
        auto key = registry.createKey(platform::Hive::LocalMachine, zelmora::CSndEfctPage::kCustomKey);
        ASSERT_TRUE(key);
        ASSERT_EQ(key->set(zelmora::CSndEfctPage::kCustomValue, platform::RegType::Binary, bytes),
                  platform::RegStatus::Ok);
    }
    static std::optional<platform::RegValue> storedCustom()
    {
        platform::Registry registry;
        auto key = registry.openKey(platform::Hive::LocalMachine, zelmora::CSndEfctPage::kCustomKey);
        return key ? key->value(zelmora::CSndEfctPage::kCustomValue) : std::nullopt;
    }

    // Clicks "Edit..." and runs `act` inside the editor's modal loop. Whatever `act` does, the
    // editor is ended afterwards (with Cancel when `act` left it open), so a failed assertion
    // never hangs the test. Returns what the page saw.
    void withEditor(const std::function<void(zelmora::CPropEditDlg&, QDialog&)>& act)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            QDialog* dialog = page->editor().window();
            ran = dialog != nullptr;
            if (dialog) {
                act(page->editor(), *dialog);
                if (dialog->isVisible())
                    dialog->reject();
            }
        });
        QTest::mouseClick(control<QPushButton>(1002), Qt::LeftButton);
        EXPECT_TRUE(ran) << "the editor did not open";
    }

    drvctltest::SimDriver driver;
    drvctl::DriverLink link{*driver.devices, drvctl::appletFlavour()};
    std::unique_ptr<platform::Mixers> mixers = platform::makeRuntimeDirMixers(testsupport::sandbox().runtime);
    drvctl::DriverMixer mixer{*mixers};
    platform::directx::ConfiguredDirectXPresence directx{platform::directx::DirectXComponents{}};
    ui::ScriptedServices scripted;
    zelmora::AppletContext context{link, mixer, directx, scripted.services()};
    std::unique_ptr<zelmora::CSndEfctPage> page;
    std::unique_ptr<ui::PropertySheet> sheet;
};

} // namespace sfxtest

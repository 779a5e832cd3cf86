// The General page: the four facts it shows, the tray setting's start value from the registry
// and the companion, and what a click posts and stores.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include "applet_fixture.h"
#include "platform/messages.h"
#include "platform/pe_writer.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "tonvane_prop_sheet.h"

using applettest::AppletOnMachine;
using applettest::machinePath;
using platform::messages::Message;

namespace {

// Builds a property sheet on a simulated machine, brings up its General page and checks the labels
// and the tray check box by control id. Driver file, registry value and companion port have to be
// in place before a GeneralPage is constructed, because the constructor runs the whole start-up
// and the page takes its first values then. The tray tests play the companion themselves by
// opening a port named "BrantelClass", then compare the messages it receives with the bytes kept
// in the registry.
std::filesystem::path driverFile()
{
    return platform::systemRoot() / "system32" / "drivers" / "nubrex.sys";
}

// The ASSERT macros return only from this helper, so after a failed install the calling test still
// runs on, with the failure recorded.
void installDriverFile(const char* version)
{
    auto v = platform::parseVersionText(version);
    ASSERT_TRUE(v);
    ASSERT_NE(
        platform::installFile(driverFile(), platform::buildVersionImage(platform::driverVersionImage(*v))),
        platform::InstallResult::Failed);
}

// Takes what is waiting in the port. The click test relies on one call emptying it: after the
// 0x406 has been read, the next call must give the 0x405 alone.
std::vector<Message> received(platform::messages::MessagePort& port)
{
    std::vector<Message> messages;
    port.dispatch([&](const Message& m) { messages.push_back(m); });
    return messages;
}

// The applet on a machine with its sheet made and the General page shown.
struct GeneralPage {
    // CPL_INIT has to come first, since the sheet is built from the applet's context. The check is
    // an EXPECT because the fatal ASSERT macros return, which a constructor does not allow.
    explicit GeneralPage(const std::filesystem::path& machine, platform::directx::DirectXComponents dx = {})
        : a(machine, dx)
    {
        EXPECT_EQ(a.send(cpl::CPL_INIT), 1);
        sheet = std::make_unique<zelmora::CTonvanePropSheet>(a.applet.context(), "caption");
        sheet->create();
        sheet->show();
        sheet->setActivePage(sheet->indexOf(sheet->m_generalPage));
    }
    // The click test has already destroyed the window itself, so there this is a second call.
    ~GeneralPage() { sheet->destroyWindow(); }

    QString text(int id) const
    {
        auto* label = sheet->m_generalPage.control<QLabel>(id);
        EXPECT_TRUE(label) << "active " << sheet->activeIndex() << " window "
                           << sheet->m_generalPage.hasWindow();
        return label ? label->text() : QString("<none>");
    }
    QCheckBox* showIcon() const { return sheet->m_generalPage.control<QCheckBox>(1009); }

    // Declared before the sheet because members are destroyed in reverse order: the sheet must go
    // while the applet whose context it was given still exists.
    AppletOnMachine a;
    std::unique_ptr<zelmora::CTonvanePropSheet> sheet;
};

// Gives nullopt both for a missing key and for a missing value. A value of the wrong type records
// a failure but its bytes are still returned.
std::optional<std::vector<std::uint8_t>> storedShowIcon()
{
    platform::Registry registry;
    auto key = registry.openKey(platform::Hive::LocalMachine, "Software\\Ostrel\\AC97 Audio\\Brantel");
    if (!key)
        return std::nullopt;
    auto value = key->value("ShowIcon");
    if (!value)
        return std::nullopt;
    EXPECT_EQ(value->type, platform::RegType::Binary);
    return value->data;
}

void storeShowIcon(std::vector<std::uint8_t> bytes)
{
    platform::Registry registry;
    auto key = registry.createKey(platform::Hive::LocalMachine, "Software\\Ostrel\\AC97 Audio\\Brantel");
    ASSERT_TRUE(key);
    key->set("ShowIcon", platform::RegType::Binary, bytes);
}

TEST(GeneralPageTest, ShowsDriverVersionControllerAndCodecOnTheDefaultMachine)
{
    installDriverFile("5.10.0.3600");
    GeneralPage page(machinePath("default"));
    EXPECT_EQ(page.text(1021), "5.10.0.3600");
    EXPECT_EQ(page.text(1022), "Not installed");
    EXPECT_EQ(page.text(1024), "INTEL 82801AA");
    EXPECT_EQ(page.text(1023), "ZQ-7");
    EXPECT_EQ(page.showIcon()->text(), "Show icon in system tray");
}

TEST(GeneralPageTest, DriverFileWithoutVersionOrMissingLeavesNotAvailable)
{
    {
        // First pass with no driver file at all. The block ends this page before the file is
        // written, so the second page starts up afresh and reads it.
        GeneralPage page(machinePath("default"));
        EXPECT_EQ(page.text(1021), "N/A");
    }
    std::filesystem::create_directories(driverFile().parent_path());
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before the next page looks for a version.
    std::ofstream(driverFile()) << "MZ but nothing after it";
    GeneralPage page(machinePath("default"));
    EXPECT_EQ(page.text(1021), "N/A");
}

TEST(GeneralPageTest, DirectXVersionFollowsTheInstalledComponents)
{
    struct Case {
        const char* components;
        const char* text;
    };
    const Case cases[] = {
        {"none", "Not installed"},
        {"ddraw", "DirectX 1"},
        {"ddraw,ddraw2,dinput,surface3,surface4,dmusic,ddraw7", "DirectX 7"},
        {"all", "DirectX 8 or better"},
    };
    for (const Case& c : cases) {
        auto components = platform::directx::parseComponentList(c.components);
        ASSERT_TRUE(components) << c.components;
        // The components are fixed when the machine is made, so each row needs a page of its own.
        GeneralPage page(machinePath("default"), *components);
        EXPECT_EQ(page.text(1022), c.text) << c.components;
    }
}

TEST(GeneralPageTest, UnknownCodecKeepsTheTemplateText)
{
    // Only the codec id is changed. The controller is still named, which shows that an unknown
    // codec does not stop the other labels from being filled.
    GeneralPage page(applettest::defaultMachineWith([](nlohmann::json& d) {
        d["driver"]["codecVendorId"] = {"0x1234", "0x5678", "0x0000"};
    }));
    EXPECT_EQ(page.text(1023), "N/A");
    EXPECT_EQ(page.text(1024), "INTEL 82801AA");
}

TEST(GeneralPageTest, TraySettingStartsFromTheRegistryAndTheCompanion)
{
    struct Case {
        const char* name;
        bool companion;
        std::optional<std::vector<std::uint8_t>> stored;
        bool checked;
    };
    // Without the companion the box starts clear even when 1 is stored. With it, a single stored
    // byte decides, and anything else counts as nothing stored: the two bytes {0, 0} give a
    // checked box, although their first byte alone would clear it.
    const Case cases[] = {
        {"running, nothing stored", true, std::nullopt, true},
        {"running, 0 stored", true, std::vector<std::uint8_t>{0}, false},
        {"running, 1 stored", true, std::vector<std::uint8_t>{1}, true},
        {"running, two bytes stored do not fit", true, std::vector<std::uint8_t>{0, 0}, true},
        {"not running, 1 stored", false, std::vector<std::uint8_t>{1}, false},
    };
    for (const Case& c : cases) {
        if (c.stored)
            storeShowIcon(*c.stored);
        // Declared before the page so that the port is open during the page's start-up and
        // outlives it. It ends with the row, which the "not running" row depends on.
        std::optional<platform::messages::MessagePort> companion;
        if (c.companion)
            companion.emplace("BrantelClass");
        GeneralPage page(machinePath("default"));
        EXPECT_EQ(page.showIcon()->isChecked(), c.checked) << c.name;
        // Keeps one row's byte from reaching a later one, so a row with nothing stored gives the
        // same result wherever it stands in the table.
        platform::Registry().deleteKey(platform::Hive::LocalMachine, "Software\\Ostrel\\AC97 Audio\\Brantel");
    }
}

TEST(GeneralPageTest, ClickPostsTheSettingAndStoresIt)
{
    // Opened before the page, since the first 0x406 is sent while the page is being constructed
    // and the box would otherwise start clear.
    platform::messages::MessagePort companion("BrantelClass");
    ASSERT_TRUE(companion.isOpen());
    GeneralPage page(machinePath("default"));
    const std::uint64_t window = page.sheet->windowHandle();
    EXPECT_EQ(received(companion), (std::vector<Message>{{0x406, window, 0}}));
    // The rest depends on this start: from checked, the click must post and store 0, and the space
    // key then 1.
    ASSERT_TRUE(page.showIcon()->isChecked());

    QTest::mouseClick(page.showIcon(), Qt::LeftButton);
    EXPECT_EQ(received(companion), (std::vector<Message>{{0x405, 0, 0}}));
    EXPECT_EQ(storedShowIcon(), (std::vector<std::uint8_t>{0}));

    page.showIcon()->setFocus();
    QTest::keyClick(page.showIcon(), Qt::Key_Space);
    EXPECT_EQ(received(companion), (std::vector<Message>{{0x405, 1, 0}}));
    EXPECT_EQ(storedShowIcon(), (std::vector<std::uint8_t>{1}));

    // Destroyed here rather than by the page's destructor, which would run too late for the
    // closing 0x406, now with 0 in place of the window, to be read.
    page.sheet->destroyWindow();
    EXPECT_EQ(received(companion), (std::vector<Message>{{0x406, 0, 0}}));
}

TEST(GeneralPageTest, ClickWithoutTheCompanionUnchecksAndStoresNothing)
{
    // No port is opened, so the box starts clear. The click would check it, and the page has to
    // take that back without writing to the registry.
    GeneralPage page(machinePath("default"));
    ASSERT_FALSE(page.showIcon()->isChecked());
    QTest::mouseClick(page.showIcon(), Qt::LeftButton);
    EXPECT_FALSE(page.showIcon()->isChecked());
    EXPECT_EQ(storedShowIcon(), std::nullopt);
}

} // namespace

// Start-up of the player: window shape and size, placement, the driver probe and the close
// request, the timer, tips.

#include <QBitmap>
#include <QHelpEvent>
#include <QRegion>
#include <QToolTip>
#include <fstream>

#include "platform/profile.h"
#include "rack_fixture.h"
#include "resource_library.h"
#include "skin_button.h"

using namespace racktest;

TEST(RackWindow, StartsShapedOnTheDriverRoad)
{
    RackOnMachine rack("default");
    tumbel::CVorlaneView& view = rack.start();
    EXPECT_TRUE(view.state().m_bDriver);
    EXPECT_TRUE(view.state().m_bEffects);
    EXPECT_TRUE(view.timerRunning());
    EXPECT_FALSE(rack.probe.autoStarts);
    EXPECT_EQ(rack.frame().size(), QSize(320, 285));
    const QRegion mask = rack.frame().mask();
    ASSERT_FALSE(mask.isEmpty());
    struct Case {
        QPoint p;
        bool inside;
    } cases[] = {{{150, 125}, true}, {{0, 0}, false}, {{299, 0}, false}, {{1, 250}, false},
                 {{150, 1}, true},   {{305, 100}, false}, {{150, 260}, false}, {{2, 100}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(mask.contains(c.p), c.inside) << c.p.x() << "," << c.p.y();
    EXPECT_EQ(rack.frame().pos(), QPoint(150, 150)); // no settings yet
}

TEST(RackWindow, Windows95HasASmallerUnshapedWindow)
{
    qputenv("OSTREL_OS_VERSION", "4.0.950 9x");
    RackOnMachine rack("default");
    rack.start();
    qunsetenv("OSTREL_OS_VERSION");
    EXPECT_TRUE(rack.view().isWindows95());
    EXPECT_EQ(rack.frame().size(), QSize(302, 252));
    EXPECT_TRUE(rack.frame().mask().isEmpty());
}

TEST(RackWindow, StartsWithoutTheDriver)
{
    RackOnMachine rack("no-devices");
    tumbel::CVorlaneView& view = rack.start();
    EXPECT_FALSE(view.state().m_bDriver);
    EXPECT_TRUE(view.state().m_bEffects);
    EXPECT_TRUE(rack.frame().isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(rack.frame().isVisible());
}

namespace {

// Lets the first `opens` device opens through, then answers like a driver that went away.
class DriverGoesAway : public platform::Devices {
public:
    DriverGoesAway(std::unique_ptr<platform::Devices> real, int opens) : real_(std::move(real)), opens_(opens) {}
    std::unique_ptr<platform::DeviceList> presentDevices(const platform::Guid& interfaceClass) override
    {
        return real_->presentDevices(interfaceClass);
    }
    std::unique_ptr<platform::DeviceHandle> open(std::string_view path) override
    {
        return opens_-- > 0 ? real_->open(path) : nullptr;
    }

private:
    std::unique_ptr<platform::Devices> real_;
    int opens_;
};

} // namespace

TEST(RackWindow, ClosesWhenTheEffectSettingsCannotBeRead)
{
    RackOnMachine rack("default");
    // The start-up probe reads the listener; the driver is gone for the settings read after it.
    rack.devices = std::make_unique<DriverGoesAway>(std::move(rack.devices), 1);
    rack.start();
    EXPECT_TRUE(rack.view().state().m_bDriver);
    EXPECT_TRUE(rack.frame().isVisible()); // the close is a posted request
    QCoreApplication::processEvents();
    EXPECT_FALSE(rack.frame().isVisible());
    EXPECT_FALSE(rack.view().timerRunning());
}

TEST(RackWindow, PlacesTheWindowFromTheSettingsWithinTheScreen)
{
    const auto ini = testsupport::sandbox().root / "tumbel.ini";
    std::filesystem::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Settings]\nPosition_X=5000\nPosition_Y=700\n";
    RackOnMachine rack("default", QSize(1024, 768));
    rack.start();
    EXPECT_EQ(rack.view().placement(), QPoint(341, 700));
}

TEST(RackWindow, AtOtherScalesTheSettingsPositionIsInScreenPixels)
{
    // A 1920 x 1080 pixel screen at scale 2: 960 x 540 window units. (900, 500) is on it in
    // pixels, and the window goes to the same spot: (450, 250) in window units.
    const auto ini = testsupport::sandbox().root / "tumbel.ini";
    std::filesystem::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Settings]\nPosition_X=900\nPosition_Y=500\n";
    RackOnMachine rack("default", QSize(960, 540));
    rack.screenScale = 2;
    rack.start();
    EXPECT_EQ(rack.view().placement(), QPoint(450, 250));
    EXPECT_EQ(rack.frame().pos(), QPoint(450, 250));
    // Moved by the user, the window is remembered in pixels as well.
    rack.frame().move(100, 60);
    rack.close();
    EXPECT_EQ(platform::profile::readInt(ini, "Settings", "Position_X", -1), 200);
    EXPECT_EQ(platform::profile::readInt(ini, "Settings", "Position_Y", -1), 120);
}

TEST(RackWindow, ButtonsCarryTheirTipsAsNames)
{
    RackOnMachine rack("default");
    rack.start();
    tumbel::CSkinButton* play = rack.view().button(1002);
    ASSERT_NE(play, nullptr);
    // The tip shows the key; the name a screen reader announces stays the tip alone.
    EXPECT_EQ(play->toolTip(), "Play (Space)");
    EXPECT_EQ(play->accessibleName(), "Play");
    EXPECT_EQ(play->geometry(), QRect(204, 70, 25, 20));
    EXPECT_EQ(rack.view().button(1025)->toolTip(), "Change skin");
}

TEST(RackWindow, ButtonsShowThePressedLookWhileDown)
{
    RackOnMachine rack("default");
    rack.start();
    tumbel::CSkinButton* stop = rack.view().button(1004);
    const QImage skin = rack.view().skin().image();
    EXPECT_EQ(stop->grab().toImage().convertToFormat(QImage::Format_RGB32), skin.copy(263, 70, 25, 20));
    stop->setDown(true);
    EXPECT_EQ(stop->grab().toImage().convertToFormat(QImage::Format_RGB32), skin.copy(130, 270, 25, 20));
}

TEST(RackWindow, ALanguagePackGivesItsTipsAndSkin)
{
    RackOnMachine rack("default");
    rack.resources = [] {
        return tumbel::loadFirstResourceModule({"tumbel0407.so"}, std::filesystem::path(OSTREL_BIN_DIR));
    };
    tumbel::CVorlaneView& view = rack.start();
    ASSERT_FALSE(view.resources().isProgram()) << "the German pack is built beside the programs";
    EXPECT_EQ(view.button(1002)->toolTip(),
              QString::fromUtf8("Wiedergabe (%1)").arg(QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText)));
    EXPECT_EQ(view.button(1002)->accessibleName(), QString::fromUtf8("Wiedergabe"));
    // The skin with the German word pictures is the one drawn.
    EXPECT_EQ(view.skin().image(), view.resources().bitmap(tumbel::IDB_SKIN).convertToFormat(QImage::Format_RGB32));
    EXPECT_NE(view.skin().image(), tumbel::ResourceModule::program().bitmap(tumbel::IDB_SKIN).convertToFormat(QImage::Format_RGB32));
}

TEST(RackWindow, RegionsShowTheirTips)
{
    RackOnMachine rack("default");
    tumbel::CVorlaneView& view = rack.start();
    struct Case {
        QPoint at;
        const char* tip;
    } cases[] = {{{50, 200}, ""}, // the list has no tip
                 {{155, 30}, "Volume control"},
                 {{155, 90}, "Key control"},
                 {{100, 140}, "Seeking bar"},
                 {{155, 200}, "Playlist scrollbar"}};
    for (const Case& c : cases) {
        QHelpEvent help(QEvent::ToolTip, c.at, view.mapToGlobal(c.at));
        QCoreApplication::sendEvent(&view, &help);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), QString::fromUtf8(c.tip)) << c.tip;
        QToolTip::hideText();
    }
}

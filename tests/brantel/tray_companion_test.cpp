// The running companion in-process: messages posted to its port reach the tray icon, the icon's
// click and menu reach the desktop actions, and a broken datagram does not stop it; programs are
// started detached with their arguments.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <QAction>
#include <QTimer>
#include <cstring>
#include <string>
#include <vector>

#include "desktop.h"
#include "platform/messages.h"
#include "platform/unique_fd.h"
#include "recorded_desktop.h"
#include "tray_companion.h"
#include "wait_for.h"

namespace msg = platform::messages;
using branteltest::waitFor;

namespace {

using Recorded = branteltest::RecordedDesktop;

struct Running {
    explicit Running(bool showIcon)
        : companion(msg::MessagePort(brantel::kPortName), showIcon, recorded.actions())
    {
    }
    void post(std::uint32_t message, std::uint64_t wparam)
    {
        auto window = msg::findWindow(brantel::kPortName);
        ASSERT_TRUE(window);
        ASSERT_TRUE(msg::post(*window, message, wparam, 0));
    }
    QAction* menuEntry(const QString& text)
    {
        for (QAction* action : companion.menu().actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "no menu entry " << text.toStdString();
        return nullptr;
    }

    Recorded recorded;
    brantel::TrayCompanion companion;
};

// Sends raw bytes as one datagram to the companion's socket.
void sendRaw(const std::vector<std::byte>& bytes)
{
    platform::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(fd);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string path = msg::portPath(brantel::kPortName).string();
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size());
    ASSERT_EQ(::sendto(fd.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                       sizeof address),
              static_cast<ssize_t>(bytes.size()));
}

TEST(TrayCompanion, PostedMessagesHideAndShowTheIconAndTrackTheSheet)
{
    Running r(true);
    EXPECT_TRUE(r.companion.icon().isVisible());
    EXPECT_FALSE(r.companion.icon().toolTip().isEmpty());
    EXPECT_FALSE(r.companion.icon().icon().isNull());

    r.post(0x405, 0);
    EXPECT_TRUE(waitFor([&] { return !r.companion.icon().isVisible(); }));
    EXPECT_FALSE(r.companion.state().iconVisible());

    r.post(0x406, 0x3a00007);
    EXPECT_TRUE(waitFor([&] { return r.companion.state().sheet() == 0x3a00007; }));

    // Hidden, it still serves its port, so the icon can come back.
    r.post(0x405, 1);
    EXPECT_TRUE(waitFor([&] { return r.companion.icon().isVisible(); }));

    r.post(0x406, 0);
    EXPECT_TRUE(waitFor([&] { return r.companion.state().sheet() == 0; }));
    EXPECT_TRUE(r.recorded.calls.empty());
}

TEST(TrayCompanion, StartsHiddenWhenTold)
{
    Running r(false);
    EXPECT_FALSE(r.companion.icon().isVisible());
    r.post(0x405, 1);
    EXPECT_TRUE(waitFor([&] { return r.companion.icon().isVisible(); }));
}

TEST(TrayCompanion, BrokenDatagramsAndUnknownMessagesAreSkipped)
{
    Running r(true);
    sendRaw(std::vector<std::byte>(3, std::byte{0xff}));
    sendRaw(std::vector<std::byte>(msg::kMessageRecordSize + 1, std::byte{0}));
    sendRaw({});
    r.post(0x405, 7);     // not a show/hide value
    r.post(0x999, 0);     // unknown message
    r.post(0x406, 12345); // the message that proves all the above was read past
    EXPECT_TRUE(waitFor([&] { return r.companion.state().sheet() == 12345; }));
    EXPECT_TRUE(r.companion.icon().isVisible());
}

TEST(TrayCompanion, ClickAndMenuReachTheDesktop)
{
    Running r(true);
    Q_EMIT r.companion.icon().activated(QSystemTrayIcon::Trigger);
    r.post(0x406, 77);
    ASSERT_TRUE(waitFor([&] { return r.companion.state().sheet() == 77; }));
    Q_EMIT r.companion.icon().activated(QSystemTrayIcon::Trigger);
    // A double click or the context menu's own click is not a plain click.
    Q_EMIT r.companion.icon().activated(QSystemTrayIcon::Context);
    Q_EMIT r.companion.icon().activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(r.recorded.calls, (std::vector<std::string>{"control panel", "raise 77"}));

    r.recorded.calls.clear();
    ASSERT_EQ(r.companion.icon().contextMenu(), &r.companion.menu());
    const QList<QAction*> entries = r.companion.menu().actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_TRUE(entries[2]->isSeparator());
    r.menuEntry("Open Control Panel")->trigger();
    r.menuEntry("Open Player")->trigger();
    EXPECT_EQ(r.recorded.calls, (std::vector<std::string>{"control panel", "player"}));

    // Quit ends the program's event loop; should it not, the guard ends it with another code.
    QAction* quit = r.menuEntry("Quit");
    ASSERT_TRUE(quit);
    QTimer::singleShot(0, quit, &QAction::trigger);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST(TrayCompanion, GivesThePortBackWhenItEnds)
{
    {
        Running r(true);
        EXPECT_TRUE(msg::findWindow(brantel::kPortName));
        msg::MessagePort second(brantel::kPortName);
        EXPECT_FALSE(second.isOpen()) << "one companion at a time";
    }
    EXPECT_FALSE(msg::findWindow(brantel::kPortName));
    msg::MessagePort next(brantel::kPortName);
    EXPECT_TRUE(next.isOpen()) << next.error();
}

} // namespace

namespace {

TEST(StartProgram, StartsDetachedWithItsArgumentsAndReportsAMissingOne)
{
    const std::filesystem::path bin = OSTREL_BIN_DIR;
    std::string error;
    EXPECT_FALSE(brantel::startProgram(bin / "no-such-program", {}, error));
    EXPECT_NE(error.find("no such program"), std::string::npos) << error;
    // Without a folder (the companion could not tell where it is) nothing of the name is searched for.
    EXPECT_FALSE(brantel::startProgram("brantel-stub", {}, error));
    EXPECT_NE(error.find("folder is unknown"), std::string::npos) << error;

    // The stub registers the class it is given and ends after one message: the arguments arrived.
    ASSERT_TRUE(
        brantel::startProgram(bin / "brantel-stub", {"--class", "Started.By-brantel", "--count", "1"}, error))
        << error;
    ASSERT_TRUE(waitFor([] { return msg::findWindow("Started.By-brantel").has_value(); }));
    auto started = msg::findWindow("Started.By-brantel");
    ASSERT_TRUE(started);
    EXPECT_TRUE(msg::post(*started, 0x405, 1, 0));
    EXPECT_TRUE(waitFor([] { return !msg::findWindow("Started.By-brantel"); }));
}

} // namespace

// The tray icon as a StatusNotifierItem desktop sees it: brantel on a private X server and a private
// D-Bus session bus on which this test plays the desktop's org.kde.StatusNotifierWatcher. The
// messages of the control panel must make the item leave the bus and come back. Skipped when Xvfb
// or dbus-daemon is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "wait_for.h"

namespace msg = platform::messages;
using branteltest::waitFor;

namespace {

// Looks for an executable file of that name in the PATH folders, or in two usual folders when PATH
// is unset.
bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // For "/usr/bin:/bin", 13 characters long, the first pass ends at 8 and the second starts at
    // 9. No colon is left then, so min turns npos into 13, and start becomes 14, which ends the
    // loop.
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        if (::access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// A child process, ended with SIGTERM (if still running) when it goes. `readyLine` receives the
// first line it writes to the descriptor numbered `readyFd` in the child (-1: none).
class Process {
public:
    // An empty value in env removes that variable from the child instead of setting it to an empty
    // string. When readyFd is given, the constructor blocks until the child has written a full
    // line or closed the descriptor, so the line is complete once the object exists.
    Process(std::vector<std::string> argv, std::vector<std::pair<std::string, std::string>> env,
            int readyFd = -1)
    {
        int ready[2] = {-1, -1};
        // Close-on-exec keeps the original pipe ends out of the started program; the copy made by
        // dup2 is the one it inherits. If the pipe cannot be made, nothing is started and pid_
        // stays -1.
        if (readyFd >= 0 && ::pipe2(ready, O_CLOEXEC) != 0)
            return;
        // These pointers refer to the strings in argv, which is taken by value and therefore
        // writable and alive until execvp has used them.
        std::vector<char*> args;
        for (auto& arg : argv)
            args.push_back(arg.data());
        // execvp finds the end of the argument list by this null pointer.
        args.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            for (const auto& [name, value] : env) {
                if (value.empty())
                    ::unsetenv(name.c_str());
                else
                    ::setenv(name.c_str(), value.c_str(), 1);
            }
            if (readyFd >= 0)
                ::dup2(ready[1], readyFd); // dup2 clears close-on-exec on the copy
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        // The parent has to give up its own write end first. Otherwise read would not see end of
        // file when the child dies early, and the loop below would hang.
        if (readyFd >= 0) {
            ::close(ready[1]);
            char c = 0;
            // Reads single bytes to stop exactly at the newline, which is not stored. End of file
            // also stops it, so a program that could not be executed leaves an empty readyLine,
            // which the callers test for.
            while (::read(ready[0], &c, 1) == 1 && c != '\n')
                readyLine_.push_back(c);
            ::close(ready[0]);
        }
    }
    ~Process()
    {
        // pid_ is -1 when nothing was started, and ended_ is set once stop has reaped the child.
        // Signalling after that could hit an unrelated process that was given the same number.
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would end and reap the same child a second time.
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    const std::string& readyLine() const { return readyLine_; }
    // Ends the child and returns its exit code, or 128 plus the signal number if a signal killed
    // it. A program that does not handle SIGTERM, signal 15, gives 143, so a result of 0 shows
    // that it shut down by itself.
    int stop()
    {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string readyLine_;
};

// The desktop's side: a watcher with a host, recording the items that register.
class FakeWatcher : public QDBusVirtualObject {
public:
    explicit FakeWatcher(QDBusConnection bus) : bus_(std::move(bus)) {}

    // Grows with each registration and drops nothing when an item leaves the bus. The tests rely
    // on this: a size of 2 means that the item came back after being hidden.
    QStringList registered;

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.kde.StatusNotifierWatcher\">"
                              "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" "
                              "direction=\"in\"/></method>"
                              "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" "
                              "direction=\"in\"/></method>"
                              "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
                              "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
                              "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
                              "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
                              "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
                              "<signal name=\"StatusNotifierHostRegistered\"/>"
                              "</interface>");
    }

    // Plays the watcher by hand, because a virtual object receives the raw messages for its path.
    // Returning true tells Qt that the message was dealt with, so each branch sends its own reply
    // first.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        // introspect yields just the interface element, while the reply must be a whole document
        // with a node element around it.
        if (member == QLatin1String("Introspect")) {
            connection.send(message.createReply(QStringLiteral("<node>") + introspect(message.path()) +
                                                QStringLiteral("</node>")));
            return true;
        }
        if (member == QLatin1String("RegisterStatusNotifierItem") && !message.arguments().isEmpty()) {
            QString service = message.arguments().first().toString();
            // An item may register as "/StatusNotifierItem"; the sender's bus name, such as
            // ":1.5", is then stored instead, since the later bus lookups and calls need a name.
            if (service.startsWith(QLatin1Char('/')))
                service = message.service(); // some items name their path, not their service
            registered.append(service);
            connection.send(message.createReply());
            return true;
        }
        // The arguments of Get are the interface name and the property name, hence index 1.
        if (member == QLatin1String("Get") && message.arguments().size() == 2) {
            const QString property = message.arguments().at(1).toString();
            QVariant value;
            if (property == QLatin1String("IsStatusNotifierHostRegistered"))
                value = true;
            else if (property == QLatin1String("ProtocolVersion"))
                value = 0;
            else if (property == QLatin1String("RegisteredStatusNotifierItems"))
                value = registered;
            // The reply to Get has the D-Bus type variant, so the value needs the QDBusVariant
            // wrapper; a bare QVariant would be sent as its plain inner type.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        // Answers with the same values as Get, for clients that fetch the properties in one call.
        if (member == QLatin1String("GetAll")) {
            QVariantMap all{{QStringLiteral("IsStatusNotifierHostRegistered"), true},
                            {QStringLiteral("ProtocolVersion"), 0},
                            {QStringLiteral("RegisteredStatusNotifierItems"), registered}};
            connection.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        // An empty reply keeps the caller from waiting for its timeout.
        connection.send(message.createReply()); // RegisterStatusNotifierHost and the like
        return true;
    }

    // The tooltip's title an item shows, read from its ToolTip property (sa(iiay)ss).
    QString toolTipTitle(const QString& service) const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
        // Waits up to ten seconds for the answer. An error or an empty reply becomes "<no reply>",
        // which cannot be mistaken for a title in the comparison.
        const QDBusMessage reply = bus_.call(get, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QStringLiteral("<no reply>");
        // Get wraps the property in a variant, and Qt hands over a structure it has no registered
        // type for as a QDBusArgument. It is const here because the const overloads of
        // beginStructure and beginArray read, while the others write.
        const QDBusArgument tip =
            reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
        QString iconName, title, text;
        tip.beginStructure();
        tip >> iconName;
        // The fields can only be read in order, so the list of icon pictures has to be walked to
        // its end before the title is reachable, even though its contents are dropped.
        tip.beginArray();
        while (!tip.atEnd()) {
            int width = 0, height = 0;
            QByteArray pixels;
            tip.beginStructure();
            tip >> width >> height >> pixels;
            tip.endStructure();
        }
        tip.endArray();
        tip >> title >> text;
        tip.endStructure();
        return title;
    }

private:
    QDBusConnection bus_;
};

// A desktop of its own: an X server, a session bus whose watcher this test plays, and brantel on
// both. The test's own X connection holds the root window's substructure redirect, as a window
// manager does, so it receives what brantel asks of the window manager.
struct PrivateDesktop {
    // Both servers report through descriptor 3: Xvfb writes the number of the free display it
    // picked, dbus-daemon its address. Nothing is fixed in advance, so the test does not collide
    // with a desktop that is already running.
    PrivateDesktop()
        : xserver({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "640x480x24"}, {}, 3),
          busDaemon({"dbus-daemon", "--session", "--nofork", "--print-address=3"}, {}, 3),
          bus(QDBusConnection::connectToBus(QString::fromStdString(busDaemon.readyLine()),
                                            QStringLiteral("tray"))),
          watcher(bus)
    {
        EXPECT_FALSE(xserver.readyLine().empty()) << "Xvfb did not start";
        EXPECT_TRUE(bus.isConnected()) << "dbus-daemon did not start";
        // The object and the name must both be in place before brantel starts, because it looks
        // for the watcher by this name.
        EXPECT_TRUE(bus.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));
        EXPECT_TRUE(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        // Turns the reported number into a display name, for example "1" into ":1".
        display = xcb_connect((":" + xserver.readyLine()).c_str(), nullptr);
        EXPECT_FALSE(xcb_connection_has_error(display));
        root = xcb_setup_roots_iterator(xcb_get_setup(display)).data->root;
        const std::uint32_t redirect =
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // The X server grants the substructure redirect to one client at a time and refuses a
        // second with an error. The checked form waits for that verdict, so a failure appears here
        // and not later as missing events.
        xcb_generic_error_t* error = xcb_request_check(
            display, xcb_change_window_attributes_checked(display, root, XCB_CW_EVENT_MASK, &redirect));
        EXPECT_EQ(error, nullptr) << "another window manager";
        std::free(error);
    }
    ~PrivateDesktop()
    {
        // brantel has to end while its X server and bus still run; after that the test lets go of
        // its own connections. The two servers are stopped last, when the members are destroyed.
        companion.reset();
        xcb_disconnect(display);
        bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(QStringLiteral("tray"));
    }

    // Starts brantel and waits until its item has registered; the item's bus name.
    QString startCompanion()
    {
        // Clearing WAYLAND_DISPLAY and naming the xcb platform keep brantel on the private X
        // server, and the bus address keeps its item off the user's real session bus.
        companion =
            std::make_unique<Process>(std::vector<std::string>{std::string(OSTREL_BIN_DIR) + "/brantel"},
                                      std::vector<std::pair<std::string, std::string>>{
                                          {"QT_QPA_PLATFORM", "xcb"},
                                          {"DISPLAY", ":" + xserver.readyLine()},
                                          {"WAYLAND_DISPLAY", ""},
                                          {"DBUS_SESSION_BUS_ADDRESS", busDaemon.readyLine()}});
        // An empty name tells the caller that no item registered in time.
        if (!waitFor([&] { return !watcher.registered.isEmpty(); }, 30000))
            return {};
        return watcher.registered.first();
    }
    bool itemOnBus(const QString& item) { return bus.interface()->isServiceRegistered(item).value(); }
    // Has to return void, since the ASSERT macros leave the function with a plain return. They end
    // this helper alone, and the calling test goes on with a recorded failure.
    void post(std::uint32_t message, std::uint64_t wparam)
    {
        auto port = msg::findWindow("BrantelClass");
        ASSERT_TRUE(port);
        ASSERT_TRUE(msg::post(*port, message, wparam, 0));
    }

    // The order of these members matters: they are built from top to bottom, so the bus can use
    // the daemon's address and the watcher can use the bus. Destruction runs the other way and
    // stops the servers after their users.
    Process xserver;
    Process busDaemon;
    QDBusConnection bus;
    FakeWatcher watcher;
    xcb_connection_t* display = nullptr;
    xcb_window_t root = 0;
    std::unique_ptr<Process> companion;
};

bool desktopToolsMissing()
{
    return !onPath("Xvfb") || !onPath("dbus-daemon");
}

TEST(BrantelStatusNotifier, TheItemLeavesAndReturnsWithTheShowIconMessages)
{
    if (desktopToolsMissing())
        GTEST_SKIP() << "needs Xvfb and dbus-daemon";
    // Built after the skip check, because the constructor starts both tools.
    PrivateDesktop desktop;
    const QString item = desktop.startCompanion();
    ASSERT_FALSE(item.isEmpty()) << "the item never registered";
    EXPECT_TRUE(desktop.itemOnBus(item));
    EXPECT_EQ(desktop.watcher.toolTipTitle(item), QStringLiteral("Ostrel AC97 Audio"));

    desktop.post(0x405, 0);
    EXPECT_TRUE(waitFor([&] { return !desktop.itemOnBus(item); }, 30000))
        << "hiding takes the item off the bus";

    desktop.post(0x405, 1);
    // The list still holds the first registration, so the second one makes it 2. The name is then
    // taken from the end, as the item may return under another bus name.
    EXPECT_TRUE(waitFor([&] { return desktop.watcher.registered.size() == 2; }, 30000))
        << "showing registers it again";
    EXPECT_TRUE(waitFor([&] { return desktop.itemOnBus(desktop.watcher.registered.last()); }));

    EXPECT_EQ(desktop.companion->stop(), 0);
}

TEST(BrantelStatusNotifier, AClickAsksTheWindowManagerToActivateTheSheet)
{
    if (desktopToolsMissing())
        GTEST_SKIP() << "needs Xvfb and dbus-daemon";
    PrivateDesktop desktop;
    const QString item = desktop.startCompanion();
    ASSERT_FALSE(item.isEmpty()) << "the item never registered";

    // A window of this test plays the open sheet.
    const xcb_window_t sheet = xcb_generate_id(desktop.display);
    xcb_create_window(desktop.display, XCB_COPY_FROM_PARENT, sheet, desktop.root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    // xcb buffers requests; without the flush brantel could be told of a window that the server
    // has not created yet.
    xcb_flush(desktop.display);
    // Hiding and showing after 0x406 proves brantel has read the sheet's id before the click.
    desktop.post(0x406, sheet);
    desktop.post(0x405, 0);
    ASSERT_TRUE(waitFor([&] { return !desktop.itemOnBus(item); }, 30000));
    desktop.post(0x405, 1);
    ASSERT_TRUE(waitFor([&] { return desktop.watcher.registered.size() == 2; }, 30000));
    // The click must go to the item as registered after the second show, since the first
    // registration has left the bus.
    const QString shown = desktop.watcher.registered.last();
    ASSERT_TRUE(waitFor([&] { return desktop.itemOnBus(shown); }));

    // The desktop's host passes a click on the item as Activate.
    QDBusMessage click = QDBusMessage::createMethodCall(shown, QStringLiteral("/StatusNotifierItem"),
                                                        QStringLiteral("org.kde.StatusNotifierItem"),
                                                        QStringLiteral("Activate"));
    // Activate takes the x and y position of the click.
    click << 0 << 0;
    desktop.bus.call(click, QDBus::Block, 10000);

    // Both flags live outside the lambda because waitFor may call it several times, and the two
    // events can arrive in different rounds and in either order.
    bool activated = false;
    bool raised = false;
    const bool answered = waitFor([&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(desktop.display)) {
            // The top bit marks events sent by another client through SendEvent. A client message,
            // type 33, then arrives as 161, and the mask turns it back into 33.
            const auto type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                activated = activated || (message->window == sheet && message->data.data32[0] == 2);
            } else if (type == XCB_CONFIGURE_REQUEST) {
                const auto* request = reinterpret_cast<xcb_configure_request_event_t*>(event);
                // With the redirect held, the server passes brantel's restacking request to this
                // connection instead of carrying it out, so the test checks the request and not
                // the resulting window order.
                raised = raised || (request->window == sheet && request->stack_mode == XCB_STACK_MODE_ABOVE);
            }
            // xcb allocates each event with malloc and leaves it to the caller to free.
            std::free(event);
        }
        return activated && raised;
    });
    EXPECT_TRUE(answered);
    EXPECT_EQ(desktop.companion->stop(), 0);
}

} // namespace

// cplhost: the control-panel host. Loads an applet library, speaks the CPlApplet protocol to it,
// lists its applets or opens one, and unloads it again.
//
//   cplhost [--list] [--applet N] [--screenshot DIR | --close-when-shown | --close-when-painted]
//           APPLET.cpl
#include <QCommandLineParser>
#include <QMessageBox>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "applet_library.h"
#include "host_application.h"
#include "ostrel/version.h"
#include "platform/driver_presence.h"
#include "platform/system.h"
#include "sheet_capture.h"

namespace {

constexpr const char* kUsage =
    "Usage: cplhost [--list] [--applet N] [--screenshot DIR | --close-when-shown | --close-when-painted] "
    "APPLET.cpl\n"
    "\n"
    "Control-panel host: loads a control-panel applet library, lists its applets or opens one.\n"
    "\n"
    "Options:\n"
    "  --list                print the applets' names and descriptions\n"
    "  --applet N            open applet N (default 0)\n"
    "  --screenshot DIR      save each page as DIR/NN-<title>.png, then close\n"
    "  --close-when-shown    close the applet's window as soon as it is shown\n"
    "  --close-when-painted  close the window once it has been painted for the first time and print\n"
    "                        when that paint ended (\"painted at N ns\", monotonic clock)\n"
    "  --help                show this text\n"
    "  --version             show the version\n";

struct AppletInfo {
    cpl::CplInfo record;
    QString name;
    QString description;
};

QString text(cplhost::AppletLibrary& library, std::int32_t id)
{
    return library.string(id).value_or(QStringLiteral("#%1").arg(id));
}

void print(const QString& line, FILE* stream = stdout)
{
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

int fail(const QString& message, int code = 1)
{
    print(QStringLiteral("cplhost: ") + message, stderr);
    return code;
}

// CPL_STOP for every applet, then CPL_EXIT: the order in which the host lets the library go.
void stopAndExit(cplhost::AppletLibrary& library, const std::vector<AppletInfo>& applets)
{
    for (std::size_t i = 0; i < applets.size(); ++i)
        library.send(cpl::CPL_STOP, static_cast<std::intptr_t>(i), applets[i].record.lData);
    library.send(cpl::CPL_EXIT);
}

// What the command line asks to be done with the modal window the host shows (the applet's
// sheet, or the message saying why there is none): save it, close it when shown, or time its
// first paint. Armed before the window opens; finish() tells how the run ends.
class WindowHooks {
public:
    WindowHooks(cplhost::HostApplication& app, const QCommandLineParser& parser,
                const QCommandLineOption& screenshot, const QCommandLineOption& closeWhenShown,
                const QCommandLineOption& closeWhenPainted)
        : screenshot_(parser.isSet(screenshot)),
          waitForPaint_(parser.isSet(closeWhenPainted) && !screenshot_ && !parser.isSet(closeWhenShown))
    {
        if (screenshot_)
            cplhost::captureModalWindowWhenShown(
                parser.value(screenshot),
                [this](const cplhost::CaptureResult& result) { captured_ = result; });
        if (parser.isSet(closeWhenShown) && !screenshot_)
            cplhost::closeModalWindowWhenShown([this](bool appeared) { shown_ = appeared; });
        // Start-up timing stops when the user could first see the window; the clock is read
        // before anything else happens, so closing and unloading are not counted.
        if (waitForPaint_)
            app.whenModalWindowPainted([this](QWidget* window) {
                paintedAt_ = std::chrono::steady_clock::now();
                if (window)
                    window->close();
            });
    }

    // The exit code once the window has closed; `failure` is what went wrong before it (empty
    // when the window was the applet's sheet).
    int finish(const QString& failure) const
    {
        if ((shown_ && !*shown_) || (waitForPaint_ && !paintedAt_))
            return fail(QStringLiteral("the applet showed no window"));
        if (paintedAt_) {
            const auto ns =
                std::chrono::duration_cast<std::chrono::nanoseconds>(paintedAt_->time_since_epoch());
            print(QStringLiteral("painted at %1 ns").arg(ns.count()));
        }
        if (screenshot_) {
            if (!captured_)
                return fail(QStringLiteral("the applet showed no window"));
            for (const QString& saved : captured_->saved)
                print(saved);
            if (!captured_->error.isEmpty())
                return fail(captured_->error);
        }
        return failure.isEmpty() ? 0 : 1;
    }

private:
    bool screenshot_;
    bool waitForPaint_;
    std::optional<cplhost::CaptureResult> captured_;
    std::optional<bool> shown_;
    std::optional<std::chrono::steady_clock::time_point> paintedAt_;
};

} // namespace

int main(int argc, char** argv)
{
    // Answered before the application object exists, so that they need no display.
    const std::string_view only = argc == 2 ? argv[1] : "";
    if (only == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (only == "--version") {
        std::printf("cplhost %.*s\n", static_cast<int>(ostrel::kSuiteVersion.size()),
                    ostrel::kSuiteVersion.data());
        return 0;
    }

    cplhost::HostApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cplhost"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Control-panel host: opens a control-panel applet."));
    parser.addHelpOption();
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("Print the applets' names and descriptions."));
    const QCommandLineOption appletOption(QStringLiteral("applet"),
                                          QStringLiteral("Open applet N (default 0)."), QStringLiteral("N"),
                                          QStringLiteral("0"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save each page as DIR/NN-<title>.png, then close."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption closeWhenShown(
        QStringLiteral("close-when-shown"),
        QStringLiteral("Close the applet's window as soon as it is shown."));
    const QCommandLineOption closeWhenPainted(
        QStringLiteral("close-when-painted"),
        QStringLiteral("Close the applet's window once it has been painted for the first time and print "
                       "when that paint ended (\"painted at N ns\", monotonic clock)."));
    parser.addOptions({list, appletOption, screenshot, closeWhenShown, closeWhenPainted});
    parser.addPositionalArgument(QStringLiteral("APPLET.cpl"), QStringLiteral("The applet library."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        return fail(QStringLiteral("give exactly one applet library (see --help)"), 2);
    bool numeric = false;
    const int chosen = parser.value(appletOption).toInt(&numeric);
    if (!numeric || chosen < 0)
        return fail(QStringLiteral("--applet takes a number from 0"), 2);

    const QString path = parser.positionalArguments().front();
    std::string error;
    auto library = cplhost::AppletLibrary::load(path.toStdString(), error);
    if (!library)
        return fail(QStringLiteral("%1: %2").arg(path, QString::fromStdString(error)));

    if (library->send(cpl::CPL_INIT) == 0) {
        // The applet cannot say why; the usual reason is a driver that is not running, and a
        // user who started the control panel from the desktop sees no standard error.
        const QString why =
            platform::driverPublished(platform::runtimeDir())
                ? QStringLiteral("%1: the applet refused to load").arg(path)
                : QString::fromUtf8(platform::kDriverNotRunningHint.data(),
                                    static_cast<qsizetype>(platform::kDriverNotRunningHint.size()));
        if (parser.isSet(list))
            return fail(why);
        library.reset();
        WindowHooks hooks(app, parser, screenshot, closeWhenShown, closeWhenPainted);
        print(QStringLiteral("cplhost: ") + why, stderr);
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Control Panel"), why, QMessageBox::Ok);
        box.exec();
        return hooks.finish(why);
    }

    const std::int32_t count = std::max(0, library->send(cpl::CPL_GETCOUNT));
    std::vector<AppletInfo> applets;
    for (std::int32_t i = 0; i < count; ++i) {
        AppletInfo info;
        library->send(cpl::CPL_INQUIRE, i, reinterpret_cast<std::intptr_t>(&info.record));
        info.name = text(*library, info.record.idName);
        info.description = text(*library, info.record.idInfo);
        applets.push_back(info);
    }

    if (parser.isSet(list)) {
        for (std::size_t i = 0; i < applets.size(); ++i)
            print(QStringLiteral("%1\t%2\t%3").arg(i).arg(applets[i].name, applets[i].description));
        stopAndExit(*library, applets);
        return 0;
    }

    if (chosen >= count) {
        stopAndExit(*library, applets);
        return fail(
            QStringLiteral("%1 has %2 applet(s); there is no applet %3").arg(path).arg(count).arg(chosen), 2);
    }
    const AppletInfo& applet = applets[static_cast<std::size_t>(chosen)];
    QApplication::setApplicationDisplayName(applet.name);
    QApplication::setWindowIcon(library->icon(applet.record.idIcon));

    WindowHooks hooks(app, parser, screenshot, closeWhenShown, closeWhenPainted);
    library->send(cpl::CPL_DBLCLK, chosen, applet.record.lData);
    stopAndExit(*library, applets);
    library.reset();

    return hooks.finish(QString());
}

// tumbel: the skinned rack player.
//
//   tumbel [--screenshot FILE | --close-when-painted] [--] [FILE...]
//
// The FILEs join the playlist at start-up, as "Add file to playlist" adds them (a playlist file's
// entries as "Load playlist" reads them) and replace the list kept from the previous run; without
// FILEs that list comes back, with its current entry and the place in it. After "--" every
// argument is a FILE, also one that starts with '-'. With a player already running on the session
// bus, the FILEs go to it instead and this process ends.
// --screenshot saves the window (its rounded outline transparent) after the first tick and then
// closes the player the normal way: for headless runs, documentation and checks.
// --close-when-painted closes it the same way once the panel has been painted for the first time,
// printing when that paint ended ("painted at N ns" on the monotonic clock): for timing the start.

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "close_on_signal.h"
#include "command_line_files.h"
#include "mpris_service.h"
#include "ostrel/version.h"
#include "platform/cdaudio.h"
#include "platform/devices.h"
#include "platform/install_layout.h"
#include "platform/media.h"
#include "platform/mixer.h"
#include "platform/system.h"
#include "platform/waverec.h"
#include "player_handoff.h"
#include "resource_library.h"
#include "track_notifier.h"
#include "ui/services.h"
#include "vorlane_app.h"
#include "vorlane_view.h"
#include "window_capture.h"

namespace {

// Without a display the player still starts (for scripts and checks) on Qt's offscreen platform.
void useOffscreenWhenHeadless()
{
    if (std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// The panel changes a few small pieces on every tick. With X shared-memory images Qt waits for
// the server to finish reading the last image before it paints again, a round trip per tick;
// sending so few pixels over the connection costs less (measured: about a sixth of an idle
// player's CPU). Only for this process: programs it starts later get the environment it was
// given.
class XImagesOverTheConnection {
public:
    XImagesOverTheConnection() : alreadySet_(std::getenv(kVariable) != nullptr)
    {
        if (!alreadySet_)
            ::setenv(kVariable, "1", 1);
    }
    // Call once the application object (and its X connection) exists.
    void restoreEnvironment()
    {
        if (!alreadySet_)
            ::unsetenv(kVariable);
    }

private:
    static constexpr const char* kVariable = "QT_XCB_NO_MITSHM";
    bool alreadySet_;
};

constexpr const char* kUsage =
    "Usage: tumbel [--screenshot FILE | --close-when-painted] [--] [FILE...]\n"
    "\n"
    "The skinned rack player: plays media files, playlists and audio CDs, and records.\n"
    "The FILEs (media files or .pla playlists) replace the playlist kept from the last run, or\n"
    "join the list of a player already running; after \"--\" every argument is a FILE.\n"
    "\n"
    "Options:\n"
    "  --screenshot FILE  save the window as a PNG after its first tick, print the file's path\n"
    "                     and close\n"
    "  --close-when-painted  close once the window has been painted for the first time and print\n"
    "                     when that paint ended (\"painted at N ns\", monotonic clock)\n"
    "  --help             show this text\n"
    "  --version          show the version\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// Runs `painted` once, right after the first paint of the watched widget has ended, or after
// `latest` when no paint comes (a window that is never exposed).
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void()> painted,
                        std::chrono::milliseconds latest = std::chrono::milliseconds::max())
        : painted_(std::move(painted))
    {
        if (latest != std::chrono::milliseconds::max())
            QTimer::singleShot(latest, this, [this] {
                if (painted_)
                    std::exchange(painted_, nullptr)();
            });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && painted_)
            // The paint itself is still to run: the call comes once the event loop is back.
            QTimer::singleShot(0, this, std::exchange(painted_, nullptr));
        return false;
    }

private:
    std::function<void()> painted_;
};

} // namespace

int main(int argc, char** argv)
{
    const char* screenshot = nullptr;
    bool closeWhenPainted = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            // Everything after it is a file, also a name that starts with '-'.
            files.insert(files.end(), argv + i + 1, argv + argc);
            break;
        }
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--close-when-painted") == 0) {
            closeWhenPainted = true;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tumbel %.*s\n", static_cast<int>(ostrel::kSuiteVersion.size()),
                        ostrel::kSuiteVersion.data());
            return 0;
        } else if (argv[i][0] != '-') {
            files.emplace_back(argv[i]);
        } else {
            return usage();
        }
    }

    useOffscreenWhenHeadless();
    XImagesOverTheConnection xImages;
    QApplication app(argc, argv);
    xImages.restoreEnvironment();
    QApplication::setApplicationName(QStringLiteral("tumbel"));
    // A player already running on the session takes the files and comes to the front; a
    // screenshot run is a player of its own.
    if (!files.empty() && !screenshot && !closeWhenPainted && tumbel::handFilesToRunningPlayer(files))
        return 0;

    // Skins and language packs sit beside the program in the build folder; installed, the skins are
    // data and the packs are libraries, each in the suite's own folder.
    const platform::InstallLayout layout = platform::installLayout();
    const std::unique_ptr<platform::Devices> devices =
        platform::makeRuntimeDirDevices(platform::runtimeDir());
    const std::unique_ptr<platform::MediaPlayer> player =
        platform::createMediaPlayer(platform::MediaRole::Player);
    const std::unique_ptr<platform::MediaPlayer> probe =
        platform::createMediaPlayer(platform::MediaRole::Probe);
    const std::unique_ptr<platform::Mixers> mixers = platform::makeRuntimeDirMixers(platform::runtimeDir());
    const std::unique_ptr<platform::WaveRecorder> recorder = platform::defaultWaveRecorder();
    const std::unique_ptr<platform::CdAudio> cd = platform::makeCdAudio();
    ui::QtServices qtServices;

    tumbel::RackServices services{
        .devices = *devices,
        .player = *player,
        .probe = *probe,
        .mixers = *mixers,
        .recorder = *recorder,
        .cd = *cd,
        .ui = qtServices.services(),
        .programDir = layout.skinDir,
        .loadResources = [packDir = layout.packDir] { return tumbel::loadResourceLibrary(packDir); },
        .screenSize =
            [] {
                const QScreen* screen = QGuiApplication::primaryScreen();
                return screen ? screen->size() : QSize(1024, 768);
            },
    };
    tumbel::CVorlaneApp rack(services);
    tumbel::CloseOnSignal stop([&rack] { rack.frame().close(); });
    if (!rack.InitInstance())
        return 1;
    // Media that turns out unplayable once it plays (a stream above all) is told as the command
    // line tells a file that cannot be played.
    rack.view().playback().setFailureHandler([](const std::string& path) {
        std::fprintf(stderr, "tumbel: %s: cannot be played\n", path.c_str());
    });
    // The list of the previous run comes back, unless files named here replace it.
    rack.view().rememberList(files.empty());
    tumbel::addCommandLineFiles(rack.view(), files);
    // Once the window is up: the remembered entry is opened at its place, then the desktop media
    // controls (when a session bus is there; without one the player runs as ever) and a desktop
    // notification per entry started (when the settings ask for it) come up; a controller never
    // sees the entry before it is at its place. Opening waits for the player's pipeline, and
    // reaching the bus takes a few milliseconds, neither of which the first paint need wait for.
    std::unique_ptr<tumbel::MprisService> mpris;
    std::unique_ptr<tumbel::TrackNotifier> notifier;
    FirstPaint desktopServices(
        [&] {
            rack.view().restoreRememberedPlace();
            mpris = tumbel::MprisService::publish(rack.view());
            notifier = tumbel::TrackNotifier::start(rack.view());
        },
        std::chrono::seconds(1));
    rack.view().installEventFilter(&desktopServices);

    FirstPaint firstPaint([&rack] {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        std::printf("painted at %lld ns\n", static_cast<long long>(ns.count()));
        std::fflush(stdout);
        rack.frame().close();
    });
    if (closeWhenPainted)
        rack.view().installEventFilter(&firstPaint);
    if (screenshot) {
        rack.view().setAfterTick([&rack, file = QString::fromLocal8Bit(screenshot)] {
            rack.view().setAfterTick(nullptr);
            const bool saved = tumbel::captureWindow(rack.frame()).save(file, "PNG");
            if (!saved)
                std::fprintf(stderr, "tumbel: cannot write %s\n", file.toLocal8Bit().constData());
            else
                std::printf("%s\n", file.toLocal8Bit().constData());
            std::fflush(stdout);
            rack.frame().close();
        });
    }
    const int result = app.exec();
    return result;
}

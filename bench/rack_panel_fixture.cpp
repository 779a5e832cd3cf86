/*
 * Builds the surroundings a bench needs to run the panel in its own process. A bench first gets a
 * folder from makeScratch, then exports it through the environment with useScratch, and only then
 * constructs RackPanel, which starts the app in its constructor. The folder must outlive the
 * panel's close().
 */
#include "rack_panel_fixture.h"

#include <stdlib.h>

#include <QCoreApplication>
#include <QSize>
#include <cstdio>

namespace bench {

namespace fs = std::filesystem;

fs::path makeScratch(const std::string& name, std::initializer_list<const char*> dirs)
{
    // mkdtemp overwrites the six X characters in place, so this has to be a writable string;
    // afterwards it holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return {};
    }
    const fs::path base(pattern);
    for (const char* dir : dirs) {
        fs::create_directories(base / dir);
        // Folder creation is subject to the umask, so the mode is set outright to 0700.
        fs::permissions(base / dir, fs::perms::owner_all, fs::perm_options::replace);
    }
    return base;
}

void useScratch(const fs::path& scratch)
{
    ::setenv("OSTREL_ROOT", (scratch / "root").c_str(), 1);
    ::setenv("OSTREL_RUNTIME_DIR", (scratch / "run").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (scratch / "xdg").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// The members scripted_, recorder_ and cd_ are declared before app_, so they exist when
// dereferenced here and are destroyed after it; keep that order.
RackPanel::RackPanel(platform::Devices& devices, platform::Mixers& mixers, platform::MediaPlayer& player,
                     platform::MediaPlayer& probe, platform::VirtualClock& clock, const fs::path& noCd)
    : recorder_(platform::makeSimulatedWaveRecorder(clock)), cd_(platform::makeSimulatedCdAudio(noCd, clock)),
      app_(tumbel::RackServices{.devices = devices,
                                .player = player,
                                .probe = probe,
                                .mixers = mixers,
                                .recorder = *recorder_,
                                .cd = *cd_,
                                .ui = scripted_.services(),
                                .programDir = fs::canonical("/proc/self/exe").parent_path(),
                                .loadResources = nullptr,
                                .screenSize = [] { return QSize(1024, 768); }})
{
    app_.InitInstance();
}

void RackPanel::close()
{
    app_.frame().close();
    QCoreApplication::processEvents();
}

} // namespace bench

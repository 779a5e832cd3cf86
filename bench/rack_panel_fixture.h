#pragma once
// What the rack player's in-process benches set up alike: a private scratch folder that the
// suite's system root, runtime folder and XDG runtime folder point into, and the panel itself on
// Qt's offscreen platform with a scripted user, a simulated recorder and a CD drive that no
// driver answers. Each bench brings its own devices, mixers and media players.

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/cdaudio.h"
#include "platform/devices.h"
#include "platform/media.h"
#include "platform/mixer.h"
#include "platform/virtual_clock.h"
#include "platform/waverec.h"
#include "ui/scripted_services.h"
#include "vorlane_app.h"
#include "vorlane_view.h"

namespace bench {

// Makes "<temp>/<name>-XXXXXX" with the owner-only subfolders `dirs`. Empty, with the reason on
// stderr, when it cannot.
std::filesystem::path makeScratch(const std::string& name, std::initializer_list<const char*> dirs);

// Points OSTREL_ROOT, OSTREL_RUNTIME_DIR and XDG_RUNTIME_DIR at the subfolders root, run and xdg
// of `scratch`, and Qt at its offscreen platform. Call before the QApplication exists.
void useScratch(const std::filesystem::path& scratch);

// The panel, started (InitInstance) and shown. `noCd` is a runtime folder where no driver
// publishes, so the CD drive stays empty.
class RackPanel {
public:
    RackPanel(platform::Devices& devices, platform::Mixers& mixers, platform::MediaPlayer& player,
              platform::MediaPlayer& probe, platform::VirtualClock& clock, const std::filesystem::path& noCd);
    RackPanel(const RackPanel&) = delete;
    RackPanel& operator=(const RackPanel&) = delete;

    tumbel::CVorlaneView& view() { return app_.view(); }
    ui::ScriptedServices& scripted() { return scripted_; }

    // Closes the window and lets the close finish, as the user closing it would: before the
    // scratch folder goes, since closing saves the panel's settings there.
    void close();

private:
    ui::ScriptedServices scripted_;
    std::unique_ptr<platform::WaveRecorder> recorder_;
    std::unique_ptr<platform::CdAudio> cd_;
    tumbel::CVorlaneApp app_;
};

} // namespace bench

// The player's settings file: read once at start-up, written once at shutdown.

#include <QScreen>

#include "main_frame.h"
#include "platform/media.h"
#include "platform/profile.h"
#include "platform/safe_file.h"
#include "platform/system.h"
#include "vorlane_view.h"

namespace tumbel {
namespace {

constexpr std::string_view kSection = "Settings";
// The skin path may be as long as any path here: a shorter limit would cut a long path, the cut
// path would name no file, and the choice would be lost at the next start.
constexpr std::size_t kSkinFileBuffer = 4096;

} // namespace

std::filesystem::path CVorlaneView::settingsFile() const
{
    return platform::systemRoot() / "tumbel.ini";
}

qreal CVorlaneView::screenScale() const
{
    if (services_.screenScale)
        return services_.screenScale();
    const QScreen* screen = frame_.screen();
    return screen && screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
}

void CVorlaneView::LoadSettings()
{
    namespace profile = platform::profile;
    const std::filesystem::path file = settingsFile();
    // A player killed while it wrote the file left its temporary beside it; nothing else would
    // ever remove it.
    platform::removeStaleTemporaries(file);
    const int repeat = profile::readInt(file, kSection, "Repeat", 0);
    const int mute = profile::readInt(file, kSection, "Mute", 0);
    const int volume = profile::readInt(file, kSection, "Volume", 0);
    const int x = profile::readInt(file, kSection, "Position_X", 150);
    const int y = profile::readInt(file, kSection, "Position_Y", 150);
    const int checkAudioCd = profile::readInt(file, kSection, "Check_Audio_CD", 0);
    const std::string skinFile = profile::readString(file, kSection, "Skin_File", "", kSkinFileBuffer);

    // A hand-edited value outside the four modes starts with repeat off.
    playback_.setRepeatMode(repeat);
    placement_ = QPoint(x, y);
    playback_.setDiscScan(checkAudioCd != 0);
    skin_.setSkinFile(QString::fromStdString(skinFile));

    services_.player.setMute(mute != 0);
    services_.player.setVolume(volume);
}

void CVorlaneView::SaveSettings()
{
    namespace profile = platform::profile;
    const std::filesystem::path file = settingsFile();
    // Write failures are not reported: the player is closing and has no one to tell.
    profile::writeInt(file, kSection, "Repeat", playback_.repeatMode());
    profile::writeInt(file, kSection, "Mute", services_.player.mute() ? 1 : 0);
    profile::writeInt(file, kSection, "Volume", services_.player.volume());
    const QPoint at = toScreenPixels(frame_.pos(), screenScale());
    profile::writeInt(file, kSection, "Position_X", at.x());
    profile::writeInt(file, kSection, "Position_Y", at.y());
    profile::writeString(file, kSection, "Skin_File", skin_.skinFile().toStdString());
}

} // namespace tumbel

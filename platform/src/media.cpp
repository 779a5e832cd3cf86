// The choice of media backend.

#include <cstdlib>
#include <string_view>

#include "media_backends.h"
#include "platform/card_sound.h"
#include "platform/media.h"

namespace platform {

std::string audioSinkSetting()
{
    const char* value = std::getenv("OSTREL_AUDIO_SINK");
    if (value && *value)
        return value;
    // GStreamer would only find a missing device once playing, so it is tried here.
    if (auto card = cardAlsaDevice(); card && alsaPlaybackOpens(*card))
        return "alsasink device=" + *card;
    return "autoaudiosink";
}

std::unique_ptr<MediaPlayer> createMediaPlayer(MediaRole role)
{
    const char* backend = std::getenv("OSTREL_MEDIA");
    if (backend && std::string_view(backend) == "sim")
        return media_detail::createRealTimeSimMediaPlayer();
    if (role == MediaRole::Probe)
        return createGstreamerMediaPlayer(role, std::string());
    return createGstreamerMediaPlayer(role, std::function<std::string()>(&audioSinkSetting));
}

} // namespace platform

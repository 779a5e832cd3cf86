// The card's ALSA device: present when a driver publishes its devices and ALSA knows the PCM.

#include <alsa/asoundlib.h>

#include "alsa_library.h"

#include "platform/card_sound.h"
#include "platform/driver_presence.h"
#include "platform/system.h"

namespace platform {
namespace {

// Looked up in the configuration first, so that a machine without the snippet gets no ALSA
// complaint about an unknown PCM.
bool alsaDefinesPcm(const char* name)
{
    snd_config_t* top = nullptr;
    if (!alsa::library() || alsa::loaded().config_update_ref(&top) < 0)
        return false;
    snd_config_t* pcms = nullptr;
    snd_config_t* node = nullptr;
    const bool defined = alsa::loaded().config_search(top, "pcm", &pcms) == 0 &&
                         alsa::loaded().config_search(pcms, name, &node) == 0;
    alsa::loaded().config_unref(top);
    return defined;
}

} // namespace

std::optional<std::string> cardAlsaDevice()
{
    if (!driverPublished(runtimeDir()) || !alsaDefinesPcm(kCardAlsaDevice))
        return std::nullopt;
    return std::string(kCardAlsaDevice);
}

bool alsaPlaybackOpens(const std::string& device)
{
    snd_pcm_t* pcm = nullptr;
    if (!alsa::library() ||
        alsa::loaded().pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return false;
    alsa::loaded().pcm_close(pcm);
    return true;
}

} // namespace platform

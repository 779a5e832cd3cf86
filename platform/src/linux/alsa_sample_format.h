#pragma once
// The ALSA sample format of little-endian PCM of a given sample width, as wave files hold it
// (8-bit unsigned, wider signed; 24-bit packed in three bytes). Shared by playback and capture.

#include <alsa/asoundlib.h>

#include <optional>

namespace platform {

inline std::optional<snd_pcm_format_t> alsaSampleFormat(unsigned bits)
{
    switch (bits) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    case 24:
        return SND_PCM_FORMAT_S24_3LE;
    case 32:
        return SND_PCM_FORMAT_S32_LE;
    default:
        return std::nullopt;
    }
}

} // namespace platform

/*
 * Limits the output to three speaker layouts and describes a raw float stream to PipeWire; the pod
 * lies in the builder's memory and lasts no longer than it.
 */
#include "audio_format.h"

#include <spa/param/audio/format-utils.h>

#include <iterator>

namespace pwsink {

bool isCardChannelCount(int channels)
{
    return channels == 2 || channels == 4 || channels == 6;
}

const spa_pod* buildFormat(spa_pod_builder& builder, std::uint32_t channels)
{
    static constexpr std::uint32_t kPositions[] = {SPA_AUDIO_CHANNEL_FL, SPA_AUDIO_CHANNEL_FR,
                                                   SPA_AUDIO_CHANNEL_RL, SPA_AUDIO_CHANNEL_RR,
                                                   SPA_AUDIO_CHANNEL_FC, SPA_AUDIO_CHANNEL_LFE};
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = kRate;
    info.channels = channels;
    // Two channels take FL and FR, four add RL and RR; the second bound stops reads past the
    // table's six entries.
    for (std::uint32_t c = 0; c < channels && c < std::size(kPositions); ++c)
        info.position[c] = kPositions[c];
    return spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info);
}

} // namespace pwsink

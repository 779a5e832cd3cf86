/*
 * Turns the driver's speaker mask into a channel count, read afresh on each call.
 */
#include "channel_mode.h"

namespace pwsink {

ChannelMode::ChannelMode(const std::filesystem::path& runtimeDir) : reader_(dsp::cardStatePath(runtimeDir)) {}

int ChannelMode::current()
{
    reader_.refresh();
    dsp::CardState state;
    switch (reader_.read(state)) {
    case dsp::ReadStatus::Ok:
        channels_ = dsp::speakerChannelsForMask(state.speakerMask);
        break;
    case dsp::ReadStatus::NoDriver:
        channels_ = 2;
        break;
    // channels_ stays as it was, so a busy moment in 6-channel mode still answers 6.
    case dsp::ReadStatus::Busy:
        break;
    }
    return channels_;
}

} // namespace pwsink

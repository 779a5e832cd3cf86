#pragma once
// The length of a PCM wave file, read from its RIFF header. Both media backends use it: the
// simulated one for its durations, the GStreamer one so that probing a wave file costs a header
// read instead of a pipeline.

#include <filesystem>
#include <optional>

namespace platform::media_detail {

// Seconds of sound in the file's data chunk (as much of it as the file really holds). Nothing for
// a file that is not a wave file, one whose format is not plain or extensible PCM / float
// (compressed formats need their decoder to know their length), or one whose data chunk comes
// before its format chunk (the decoder plays nothing of that).
std::optional<double> pcmWaveSeconds(const std::filesystem::path& path);

} // namespace platform::media_detail

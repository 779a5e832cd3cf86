#pragma once
// One playlist entry: a media file or an audio-CD track.

#include <string>

namespace tumbel {

struct PlaylistEntry {
    std::string path; // full path of a media file, or a CD-track path ("Track05.cda")
    double length = 0; // media: seconds; CD track: its packed MSF length as a number
};

} // namespace tumbel

#pragma once
// One playlist entry: a media file, a network stream or an audio-CD track.

#include <string>
#include <vector>

namespace tumbel {

// What the entry's tags say, read when it joined the list; empty fields when they say nothing.
struct EntryTags {
    std::string title;
    std::vector<std::string> artists;
    std::string album;
    int trackNumber = 0; // 0: none
    std::string cover;   // a picture file for the entry (its embedded cover written out, or one beside it)
    bool operator==(const EntryTags&) const = default;
};

struct PlaylistEntry {
    std::string path;  // full path of a media file, an http(s) URL, or a CD-track path ("Track05.cda")
    double length = 0; // media: seconds (-1 for a stream: unknown); CD track: its packed MSF length
    EntryTags tags = {};
    bool unprobed = false; // listed before its length was learned (Playback::probeSome)
};

} // namespace tumbel

#pragma once
// Which playlist paths name audio-CD tracks, and which track. A CD track is not a file: the path
// only carries the track number ("D:\Track05.cda" from a file dialog, "Track05.cda" from the disc
// scan); the drive part is never used.

#include <string>
#include <string_view>

namespace tumbel {

// True when the path ends in ".cda", compared byte for byte (".CDA" is an ordinary media file).
bool IsCdTrackPath(std::string_view path);

// The number read from the text between the last 'k' and the last '.', or from the start of the
// path to the last '.' when it has no 'k': leading blanks and a sign allowed, then decimal digits;
// 0 when no digit starts the text.
int TrackNumberFromPath(std::string_view path);

// "Track0%d.cda" for tracks 1 to 9, "Track%d.cda" from 10 on.
std::string TrackPath(int track);

// The file-name part shown in the title and the list: the text after the last '/' (the whole path
// when it has none).
std::string_view FileNamePart(std::string_view path);

} // namespace tumbel

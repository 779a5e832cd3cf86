#pragma once
// Which playlist paths name audio-CD tracks, and which track. A CD track is not a file: the path
// only carries the track number ("D:\Track05.cda" from a file dialog, "Track05.cda" from the disc
// scan); the drive part is never used.

#include <string>
#include <string_view>

#include "playlist_entry.h"

namespace tumbel {

// True when the path ends in ".cda", compared byte for byte (".CDA" is an ordinary media file).
bool IsCdTrackPath(std::string_view path);

// The number read from the text between the last 'k' and the last '.', or from the start of the
// path to the last '.' when it has no 'k': leading blanks and a sign allowed, then decimal digits;
// 0 when no digit starts the text.
int TrackNumberFromPath(std::string_view path);

// Minutes and seconds of a CD track's length as the drive reports it: packed MSF, minutes in the
// low byte, seconds in the next, frames above them (left out here). Anything that is not such a
// value (negative, not finite, beyond 32 bits) reads as 0:00.
struct CdMinutesSeconds {
    int minutes = 0;
    int seconds = 0;
};
CdMinutesSeconds CdLengthParts(double packedMsf);

// An entry's length in seconds, as the list shows it: minutes x 60 + seconds of a CD track's
// packed length, a media file's length as it is.
double LengthSeconds(const PlaylistEntry& entry);

// "Track0%d.cda" for tracks 1 to 9, "Track%d.cda" from 10 on.
std::string TrackPath(int track);

// The file-name part shown in the title and the list: the text after the last '/' (the whole path
// when it has none).
std::string_view FileNamePart(std::string_view path);

} // namespace tumbel

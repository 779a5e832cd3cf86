/*
 * Works on playlist paths and lengths for audio-CD tracks, turning a path into a track number, a
 * packed length into minutes and seconds, and a track number back into a name. The functions keep
 * no state between calls. LengthSeconds joins two of them: it tests the path first and unpacks the
 * length only when that names a CD track.
 */
#include "cd_track_path.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tumbel {

bool IsCdTrackPath(std::string_view path) { return path.ends_with(".cda"); }

int TrackNumberFromPath(std::string_view path)
{
    const std::size_t k = path.rfind('k');
    const std::size_t dot = path.rfind('.');
    const std::size_t begin = k == std::string_view::npos ? 0 : k + 1;
    const std::size_t end = dot == std::string_view::npos ? path.size() : dot;
    // Also catches a last '.' standing before the last 'k': "a.bak" gives begin 5 and end 1, and
    // the unsigned subtraction below would wrap.
    if (end <= begin)
        return 0;
    std::string_view text = path.substr(begin, end - begin);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Capping after each digit keeps the next multiplication far inside long long, however
        // many digits follow.
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX)
            value = INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

CdMinutesSeconds CdLengthParts(double packedMsf)
{
    const double whole = std::isfinite(packedMsf) ? std::trunc(packedMsf) : 0;
    const auto msf = static_cast<std::uint32_t>(std::clamp(whole, 0.0, 4294967295.0));
    // For example 7683 is 0x1E03: low byte 3, next byte 30, so 3:30.
    return {static_cast<int>(msf & 0xFF), static_cast<int>(msf >> 8 & 0xFF)};
}

double LengthSeconds(const PlaylistEntry& entry)
{
    if (!IsCdTrackPath(entry.path))
        return entry.length;
    const CdMinutesSeconds parts = CdLengthParts(entry.length);
    return parts.minutes * 60 + parts.seconds;
}

std::string TrackPath(int track)
{
    char name[32];
    std::snprintf(name, sizeof name, track < 10 ? "Track0%d.cda" : "Track%d.cda", track);
    return name;
}

std::string_view FileNamePart(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace tumbel

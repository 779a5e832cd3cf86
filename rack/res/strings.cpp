// The program's string table: the tips of the 26 buttons (61204 + button id - 1000) and of the
// four panel regions that have one.
#include "program_resources.h"

namespace tumbel::res {
namespace {

constexpr ui::StringEntry kStrings[] = {
    {61204, "Power"},
    {61205, "Minimize"},
    {61206, "Play"},
    {61207, "Pause"},
    {61208, "Stop"},
    {61209, "Toggle repeat mode"},
    {61210, "Mute"},
    {61211, "Voice suppression"},
    {61212, "Toggle environment"},
    {61213, "Previous track"},
    {61214, "Next track"},
    {61215, "Forward"},
    {61216, "Backward"},
    {61217, "Open media file"},
    {61218, "Add file to playlist"},
    {61219, "Remove file from playlist"},
    {61220, "Clear playlist"},
    {61221, "Load playlist file"},
    {61222, "Save playlist to file"},
    {61223, "Select input source"},
    {61224, "Save recorded data to file"},
    {61225, "Create file for recording"},
    {61226, "Record"},
    {61227, "Stop recording"},
    {61228, "Playback recorded data"},
    {61229, "Change skin"},
    {61230, "Volume control"},
    {61231, "Key control"},
    {61232, "Playlist scrollbar"},
    {61233, "Seeking bar"},
};

} // namespace

std::span<const ui::StringEntry> programStrings()
{
    return kStrings;
}

} // namespace tumbel::res

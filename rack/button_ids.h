#pragma once
// The command ids of the panel's 26 skin buttons, as the command table dispatches them. The
// keyboard, the screen-reader tree and the desktop's media control send these same ids, so each
// reaches exactly what a click on the button does.

namespace tumbel::button {

inline constexpr int kPower = 1000;
inline constexpr int kMinimize = 1001;
inline constexpr int kPlay = 1002;
inline constexpr int kPause = 1003;
inline constexpr int kStop = 1004;
inline constexpr int kRepeatMode = 1005;
inline constexpr int kMute = 1006;
inline constexpr int kVoice = 1007;
inline constexpr int kEnvironment = 1008;
inline constexpr int kPrevious = 1009;
inline constexpr int kNext = 1010;
inline constexpr int kForward = 1011;
inline constexpr int kBackward = 1012;
inline constexpr int kOpenMedia = 1013;
inline constexpr int kAddFiles = 1014;
inline constexpr int kRemoveSelected = 1015;
inline constexpr int kClearPlaylist = 1016;
inline constexpr int kLoadPlaylist = 1017;
inline constexpr int kSavePlaylist = 1018;
inline constexpr int kInputSource = 1019;
inline constexpr int kSaveRecording = 1020;
inline constexpr int kCreateRecording = 1021;
inline constexpr int kStartRecording = 1022;
inline constexpr int kStopRecording = 1023;
inline constexpr int kPlayRecording = 1024;
inline constexpr int kSkinMenu = 1025;

} // namespace tumbel::button

// The command ids of the popup menus' items.
namespace tumbel::menu {

inline constexpr int kBaseSkin = 32771;      // skin menu: "Base Skin"
inline constexpr int kFirstPreset = 40002;   // environment menu: preset 0 ("Generic") ...
inline constexpr int kNoEnvironment = 40028; // ... after preset 25, "None"
inline constexpr int kFirstSkinFile = 64000; // skin menu: the k-th bitmap file is kFirstSkinFile + k
inline constexpr int kLastSkinFile = 64999;

} // namespace tumbel::menu

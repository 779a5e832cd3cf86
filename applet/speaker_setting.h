#pragma once
// The operating system's own speaker setting for games and other programs that place sounds in
// space (DirectSound's speaker configuration where it exists). Linux has no such system-wide
// setting, so the applet runs without one and the Speaker Configuration page skips that step;
// the interface lets a platform that has one, and the tests, take part.

#include <cstdint>

namespace zelmora {

// The values of the setting, as DirectSound numbers them.
inline constexpr std::uint32_t kSpeakerSettingStereoWide = 0x00140004; // stereo, 20-degree geometry
inline constexpr std::uint32_t kSpeakerSettingQuad = 3;
inline constexpr std::uint32_t kSpeakerSetting5Point1 = 6;

class SpeakerSetting {
public:
    virtual ~SpeakerSetting() = default;
    // Sets the speaker setting of the default output device. Blocks briefly; UI thread. False
    // when the setting could not be changed (callers ignore it).
    virtual bool set(std::uint32_t setting) = 0;
};

} // namespace zelmora

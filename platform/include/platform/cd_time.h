#pragma once
// Time values of an audio CD packed into 32-bit words, as the CD device takes and reports them:
//
//   TMSF  byte 0 track, byte 1 minutes, byte 2 seconds, byte 3 frames   (a point on the disc)
//   MSF   byte 0 minutes, byte 1 seconds, byte 2 frames, byte 3 zero     (a length or an address)
//
// A second holds 75 frames. The end of track T with MSF length L is the TMSF value (L << 8) | T.

#include <cstdint>

namespace platform::cd {

inline constexpr std::uint32_t kFramesPerSecond = 75;
inline constexpr std::uint32_t kFramesPerMinute = 60 * kFramesPerSecond;

struct Tmsf {
    std::uint8_t track = 0;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    std::uint8_t frames = 0;
    friend bool operator==(const Tmsf&, const Tmsf&) = default;
};

struct Msf {
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    std::uint8_t frames = 0;
    friend bool operator==(const Msf&, const Msf&) = default;
};

constexpr std::uint32_t pack(Tmsf t)
{
    return std::uint32_t{t.track} | std::uint32_t{t.minutes} << 8 | std::uint32_t{t.seconds} << 16 |
           std::uint32_t{t.frames} << 24;
}

constexpr Tmsf unpackTmsf(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

constexpr std::uint32_t pack(Msf m)
{
    return std::uint32_t{m.minutes} | std::uint32_t{m.seconds} << 8 | std::uint32_t{m.frames} << 16;
}

// Byte 3 is not part of an MSF value and is ignored.
constexpr Msf unpackMsf(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16)};
}

// The end point of `track` whose length is the MSF value `length`.
constexpr std::uint32_t trackEnd(std::uint8_t track, std::uint32_t length)
{
    return (length & 0x00FFFFFFu) << 8 | track;
}

// Whole seconds of an MSF length (frames dropped).
constexpr std::uint32_t msfSeconds(std::uint32_t length)
{
    const Msf m = unpackMsf(length);
    return m.minutes * 60u + m.seconds;
}

// Frame counts and MSF: minutes beyond 255 cannot be packed and come out as 255:59:74.
constexpr std::uint32_t framesOf(Msf m)
{
    return m.minutes * kFramesPerMinute + m.seconds * kFramesPerSecond + m.frames;
}

constexpr Msf msfOfFrames(std::uint32_t frames)
{
    if (frames >= 256 * kFramesPerMinute)
        return {255, 59, 74};
    return {static_cast<std::uint8_t>(frames / kFramesPerMinute),
            static_cast<std::uint8_t>(frames / kFramesPerSecond % 60),
            static_cast<std::uint8_t>(frames % kFramesPerSecond)};
}

} // namespace platform::cd

/*
 * Builds 16- and 32-bit values from single bytes, lowest byte first, so the pointer needs no
 * alignment. The signed and float forms reuse get32 and put32 and only reinterpret the bits. No
 * length is checked: the caller must supply two or four valid bytes.
 */
#pragma once
// Little-endian field access for the driver's value layouts, independent of the host's order.

#include <bit>
#include <cstdint>

namespace drvctl::le {

inline std::uint16_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t get32(const std::uint8_t* p)
{
    // Each byte is widened before shifting; a promoted int shifted by 24 could reach the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::int32_t getInt(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(get32(p));
}

inline void putInt(std::uint8_t* p, std::int32_t v)
{
    put32(p, static_cast<std::uint32_t>(v));
}

inline float getFloat(const std::uint8_t* p)
{
    return std::bit_cast<float>(get32(p));
}

inline void putFloat(std::uint8_t* p, float v)
{
    put32(p, std::bit_cast<std::uint32_t>(v));
}

} // namespace drvctl::le

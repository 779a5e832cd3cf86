#pragma once
// A GUID in its standard in-memory layout: 32-bit, 16-bit and 16-bit little-endian fields
// followed by 8 bytes in order. Written in registry form, "{0306A6A8-B224-11D2-99E5-0000E8D8C722}".

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    // Accepts the registry form with or without braces, hex digits in either case.
    static std::optional<Guid> parse(std::string_view text);
    // Compile-time friendly form for tables of known GUIDs; the text must be valid.
    static Guid fromString(std::string_view text);

    // Registry form, upper-case, with braces.
    std::string toString() const;

    std::array<std::uint8_t, 16> bytes() const;
    static Guid fromBytes(std::span<const std::uint8_t, 16> bytes);

    friend bool operator==(const Guid&, const Guid&) = default;
};

} // namespace platform

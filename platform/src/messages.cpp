// The parts of the message ports that do not depend on the transport: names and the record.

#include "platform/messages.h"

#include "platform/system.h"

namespace platform::messages {

bool isValidClassName(std::string_view className)
{
    // With no leading dot and no slash, a valid name cannot be "." or ".." and stays a single path
    // component in portPath().
    if (className.empty() || className.size() > kMaxClassNameLength || className.front() == '.')
        return false;
    for (char c : className) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '_' || c == '-' || c == '.';
        if (!allowed)
            return false;
    }
    return true;
}

std::filesystem::path portPath(std::string_view className)
{
    // Takes the name as it is; run isValidClassName() first on a name that comes from elsewhere.
    return runtimeDir() / "ports" / (std::string(className) + ".sock");
}

std::array<std::byte, kMessageRecordSize> encodeMessage(const Message& message)
{
    std::array<std::byte, kMessageRecordSize> record{};
    auto put = [&record](std::size_t at, std::uint64_t value, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            record[at + i] = std::byte((value >> (8 * i)) & 0xFF);
    };
    // Fixed offsets, low byte first: message 0x0102 becomes 02 01 00 00. decodeMessage() repeats
    // these offsets and sizes, so change both together.
    put(0, message.message, 4);
    put(4, message.wparam, 8);
    put(12, static_cast<std::uint64_t>(message.lparam), 8);
    return record;
}

std::optional<Message> decodeMessage(std::span<const std::byte> datagram)
{
    // Only the exact size is taken, which keeps the fixed offsets below inside the datagram.
    if (datagram.size() != kMessageRecordSize)
        return std::nullopt;
    auto get = [&datagram](std::size_t at, std::size_t size) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= std::to_integer<std::uint64_t>(datagram[at + i]) << (8 * i);
        return value;
    };
    // lparam travels as its unsigned bit pattern: -1 is eight FF bytes and comes back as -1.
    return Message{static_cast<std::uint32_t>(get(0, 4)), get(4, 8), static_cast<std::int64_t>(get(12, 8))};
}

} // namespace platform::messages

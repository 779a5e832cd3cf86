// Profile text as the player reads and edits it: whatever the bytes, setting a key must make it
// read back as written and must leave every other key reading as before; removing a key must leave
// the other keys alone too.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/profile.h"

namespace {

constexpr std::array<std::string_view, 3> sections = {"Settings", "RECORDING", "Other"};
constexpr std::array<std::string_view, 3> keys = {"Repeat", "skin_file", "SampRate"};

void checkOthersUnchanged(std::string_view before, std::string_view after, std::string_view section,
                          std::string_view key)
{
    for (std::string_view s : sections)
        for (std::string_view k : keys) {
            if (s == section && k == key)
                continue;
            if (platform::profile::findValue(before, s, k) != platform::profile::findValue(after, s, k))
                __builtin_trap();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform::profile;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view section : sections)
        for (std::string_view key : keys) {
            if (const auto value = findValue(text, section, key))
                (void)toInt(*value);

            const std::optional<std::string> set = withValue(text, section, key, "-3000");
            if (!set || findValue(*set, section, key) != std::optional<std::string_view>("-3000"))
                __builtin_trap();
            checkOthersUnchanged(text, *set, section, key);

            const std::optional<std::string> removed = withValue(text, section, key, std::nullopt);
            if (!removed)
                __builtin_trap();
            checkOthersUnchanged(text, *removed, section, key);
            if (!findValue(text, section, key) && *removed != text)
                __builtin_trap();
        }
    return 0;
}

/*
 * Writes registry keys and values as a text listing. exportTree prints the section of one key,
 * then opens each subkey by its full path and recurses, so a parent comes before its children.
 * exportLine joins the escaped name with the data, whose form depends on both the type and the
 * bytes: data that does not fit its declared type falls back to hex.
 */
#include "export_format.h"

#include <cstdio>

#include "hex_codec.h"
#include "value_text.h"

namespace ostrelreg {
namespace {

using platform::RegType;

// Puts a backslash before each backslash and quote, so a\b becomes "a\\b" and a quote inside the
// text cannot end it early.
std::string quotedText(std::string_view text)
{
    std::string result = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            result += '\\';
        result += c;
    }
    return result + '"';
}

std::string exportData(const platform::RegValue& value)
{
    if (value.type == RegType::Sz && isPlainString(value.data)) {
        std::string text(value.data.begin(), value.data.end());
        // The terminating zero is storage, not text, so it is dropped before quoting.
        if (!text.empty() && text.back() == '\0')
            text.pop_back();
        return quotedText(text);
    }
    if (value.type == RegType::Dword && value.data.size() == 4) {
        char text[24];
        // The lowest byte comes first: 2a 01 00 00 gives dword:0000012a. Widening before the shift
        // keeps the top byte out of the sign bit of an int.
        const auto number =
            static_cast<std::uint32_t>(value.data[0]) | static_cast<std::uint32_t>(value.data[1]) << 8 |
            static_cast<std::uint32_t>(value.data[2]) << 16 | static_cast<std::uint32_t>(value.data[3]) << 24;
        std::snprintf(text, sizeof text, "dword:%08x", number);
        return text;
    }
    const std::string hex = formatHex(value.data, ",");
    if (value.type == RegType::Binary)
        return "hex:" + hex;
    // Strings with an inner zero and DWORDs that are not 4 bytes long also end here, keeping their
    // type number beside the raw bytes.
    return "hex(" + std::to_string(static_cast<std::uint32_t>(value.type)) + "):" + hex;
}

} // namespace

std::string exportLine(const platform::RegValue& value)
{
    return (value.name.empty() ? std::string("@") : quotedText(value.name)) + "=" + exportData(value);
}

bool exportTree(std::ostream& out, platform::Registry& registry, const platform::RegKey& key)
{
    if (!key.path().empty()) {
        out << '[' << platform::Registry::hiveName(key.hive()) << '\\' << key.path() << "]\n";
        for (const auto& value : key.values())
            out << exportLine(value) << '\n';
        out << '\n';
    }
    // The recursive call stands first in the && below, so one failed subkey does not stop its
    // later siblings from being written.
    bool complete = true;
    for (const auto& name : key.subkeys()) {
        const std::string childPath = key.path().empty() ? name : key.path() + '\\' + name;
        platform::RegStatus status;
        auto child = registry.openKey(key.hive(), childPath, status);
        // A subkey another process deleted meanwhile is simply gone; anything else is a failure.
        if (child)
            complete = exportTree(out, registry, *child) && complete;
        else if (status != platform::RegStatus::NotFound)
            complete = false;
    }
    return complete;
}

} // namespace ostrelreg

/*
 * Reads single command-line words strictly: a text is taken whole or the result is nullopt, with
 * no partial values.
 */
#include "parse.h"

#include <algorithm>
#include <charconv>

namespace ostrelctl {

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    // Folds A to Z by hand, so the locale has no influence.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<bool> parseSwitch(std::string_view text)
{
    if (equalIgnoringCase(text, "on"))
        return true;
    if (equalIgnoringCase(text, "off"))
        return false;
    return std::nullopt;
}

std::optional<int> parseInt(std::string_view text, int min, int max)
{
    // from_chars takes no leading '+'; a sign followed by another sign is still refused.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "5x" stops early and a number too large for int sets ec, so both are refused before the
    // range check, whose two bounds are themselves allowed.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace ostrelctl

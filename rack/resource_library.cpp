/*
 * Chooses which language pack the player uses. The system version decides whether pack names come
 * from the user's language id or from a locale string in the registry; either way the result is an
 * ordered list of file names. The first one that loads wins, and the program's own resources stand
 * in when none does.
 */
#include "resource_library.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "language_id.h"

namespace tumbel {
namespace {

constexpr std::string_view kResourceLocaleKey = "Control Panel\\Desktop\\ResourceLocale";
constexpr std::size_t kResourceLocaleBytes = 32;

std::string packName(unsigned id)
{
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "tumbel%04x.so", id);
    return name.data();
}

bool isHexNumber(std::string_view text)
{
    // The empty check is needed because all_of is true for an empty range.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

bool namesPacksByLanguage(const platform::OsVersion& os)
{
    return os.major > 4 || os.minor >= 90;
}

std::vector<std::string> candidatesForLanguage(std::uint16_t languageId)
{
    // The exact language first, then its primary language, the low ten bits of the id: 0x0807
    // gives tumbel0807.so, then tumbel0007.so.
    return {packName(languageId), packName(languageId & 0x3FFu)};
}

std::vector<std::string> candidatesForResourceLocale(const std::optional<std::string>& value)
{
    // Seven characters at least, so that both names keep a digit of the locale.
    if (!value || value->size() < 7 || !isHexNumber(*value))
        return {packName(0xFFFF)};
    // Lower case to match the names packName() produces. "00000407" gives tumbel0407.so from its
    // digits after the fourth, then tumbel0007.so from those after the sixth.
    const std::string digits = lower(*value);
    return {"tumbel" + digits.substr(4) + ".so", "tumbel00" + digits.substr(6) + ".so"};
}

std::optional<std::string> readResourceLocale(platform::Registry& registry)
{
    const std::optional<platform::RegKey> key =
        registry.openKey(platform::Hive::CurrentUser, kResourceLocaleKey);
    if (!key)
        return std::nullopt;
    std::array<std::uint8_t, kResourceLocaleBytes> buffer{};
    std::size_t size = 0;
    if (key->query("", buffer, size) != platform::RegStatus::Ok)
        return std::nullopt;
    // Text up to its terminating zero, if the writer stored one.
    std::string text(reinterpret_cast<const char*>(buffer.data()), size);
    // A terminator left in the text would fail the hex check and get the whole value rejected.
    if (auto end = text.find('\0'); end != std::string::npos)
        text.resize(end);
    return text;
}

std::vector<std::string> resourceLibraryCandidates(const platform::OsVersion& os, std::uint16_t languageId,
                                                   const std::optional<std::string>& resourceLocale)
{
    if (namesPacksByLanguage(os))
        return candidatesForLanguage(languageId);
    return candidatesForResourceLocale(resourceLocale);
}

ResourceModule loadFirstResourceModule(const std::vector<std::string>& candidates,
                                       const std::filesystem::path& programDir)
{
    for (const std::string& name : candidates)
        if (std::optional<ResourceModule> module = ResourceModule::load(name, programDir))
            return *module;
    return ResourceModule::program();
}

ResourceModule loadResourceLibrary(const std::filesystem::path& programDir)
{
    const platform::OsVersion os = platform::osVersion();
    std::optional<std::string> resourceLocale;
    std::uint16_t languageId = kUnknownLanguage;
    // Only the source this system uses is read. The other value keeps its placeholder, which
    // resourceLibraryCandidates() ignores because it makes the same test on the same version.
    if (namesPacksByLanguage(os)) {
        languageId = userLanguageId();
    } else {
        platform::Registry registry;
        resourceLocale = readResourceLocale(registry);
    }
    return loadFirstResourceModule(resourceLibraryCandidates(os, languageId, resourceLocale), programDir);
}

} // namespace tumbel

/*
 * Turns the locale named by the environment into a Windows language id through a fixed table.
 * userLanguageId() passes the name found by messagesLocale() to languageIdFromLocale(), which cuts
 * it into language, territory and modifier, evens out their case and scans the table from the top.
 * A matching modifier or territory ends the scan at once; otherwise the language's first plain row
 * answers, so the order of rows matters. Nothing is cached: a later call sees a changed
 * environment.
 */
#include "language_id.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace tumbel {
namespace {

// The views refer to string literals, so rows need no storage of their own. They are compared
// exactly with case-folded input: a row written "DE" for the language would never match.
struct LocaleLanguage {
    std::string_view language;  // ISO 639 code, lower case
    std::string_view territory; // ISO 3166 code, upper case; "" for the language's usual one
    std::string_view modifier;  // "@modifier" of the locale name, "" for none
    // 0x0C0C, for example, is primary language 0x00C with sublanguage 0x0C0C >> 10 = 3.
    std::uint16_t id;
};

// The first row of each language, with no territory, is taken when the territory is missing
// or not listed.
constexpr LocaleLanguage kLanguages[] = {
    // Western and northern Europe.
    {"en", "", "", 0x0409},
    {"en", "US", "", 0x0409},
    {"en", "GB", "", 0x0809},
    {"en", "AU", "", 0x0C09},
    {"en", "CA", "", 0x1009},
    {"en", "NZ", "", 0x1409},
    {"en", "IE", "", 0x1809},
    {"en", "ZA", "", 0x1C09},
    {"en", "IN", "", 0x4009},
    {"en", "SG", "", 0x4809},
    {"de", "", "", 0x0407},
    {"de", "DE", "", 0x0407},
    {"de", "CH", "", 0x0807},
    {"de", "AT", "", 0x0C07},
    {"de", "LU", "", 0x1007},
    {"de", "LI", "", 0x1407},
    {"fr", "", "", 0x040C},
    {"fr", "FR", "", 0x040C},
    {"fr", "BE", "", 0x080C},
    {"fr", "CA", "", 0x0C0C},
    {"fr", "CH", "", 0x100C},
    {"fr", "LU", "", 0x140C},
    {"fr", "MC", "", 0x180C},
    {"it", "", "", 0x0410},
    {"it", "IT", "", 0x0410},
    {"it", "CH", "", 0x0810},
    {"es", "", "", 0x0C0A},
    {"es", "ES", "", 0x0C0A},
    {"es", "MX", "", 0x080A},
    {"es", "AR", "", 0x2C0A},
    {"es", "CO", "", 0x240A},
    {"es", "CL", "", 0x340A},
    {"es", "PE", "", 0x280A},
    {"es", "VE", "", 0x200A},
    {"es", "US", "", 0x540A},
    {"pt", "", "", 0x0816},
    {"pt", "PT", "", 0x0816},
    {"pt", "BR", "", 0x0416},
    {"nl", "", "", 0x0413},
    {"nl", "NL", "", 0x0413},
    {"nl", "BE", "", 0x0813},
    {"ca", "", "", 0x0403},
    {"eu", "", "", 0x042D},
    {"gl", "", "", 0x0456},
    {"ga", "", "", 0x083C},
    {"cy", "", "", 0x0452},
    {"mt", "", "", 0x043A},
    {"lb", "", "", 0x046E},
    {"da", "", "", 0x0406},
    {"sv", "", "", 0x041D},
    {"sv", "SE", "", 0x041D},
    {"sv", "FI", "", 0x081D},
    {"nb", "", "", 0x0414},
    {"no", "", "", 0x0414},
    {"nn", "", "", 0x0814},
    {"fi", "", "", 0x040B},
    {"is", "", "", 0x040F},
    // Central, eastern and south-eastern Europe.
    {"pl", "", "", 0x0415},
    {"cs", "", "", 0x0405},
    {"sk", "", "", 0x041B},
    {"hu", "", "", 0x040E},
    {"ro", "", "", 0x0418},
    {"bg", "", "", 0x0402},
    {"ru", "", "", 0x0419},
    {"uk", "", "", 0x0422},
    {"be", "", "", 0x0423},
    {"el", "", "", 0x0408},
    {"tr", "", "", 0x041F},
    {"hr", "", "", 0x041A},
    {"sl", "", "", 0x0424},
    {"sr", "", "", 0x281A},
    {"sr", "", "latin", 0x241A},
    {"bs", "", "", 0x141A},
    {"mk", "", "", 0x042F},
    {"sq", "", "", 0x041C},
    {"et", "", "", 0x0425},
    {"lv", "", "", 0x0426},
    {"lt", "", "", 0x0427},
    // Asia and the Middle East.
    {"ja", "", "", 0x0411},
    {"ko", "", "", 0x0412},
    {"zh", "", "", 0x0804},
    {"zh", "CN", "", 0x0804},
    {"zh", "SG", "", 0x1004},
    {"zh", "TW", "", 0x0404},
    {"zh", "HK", "", 0x0C04},
    {"zh", "MO", "", 0x1404},
    {"th", "", "", 0x041E},
    {"vi", "", "", 0x042A},
    {"id", "", "", 0x0421},
    {"ms", "", "", 0x043E},
    {"fil", "", "", 0x0464},
    {"hi", "", "", 0x0439},
    {"bn", "", "", 0x0445},
    {"bn", "BD", "", 0x0845},
    {"ta", "", "", 0x0449},
    {"te", "", "", 0x044A},
    {"mr", "", "", 0x044E},
    {"gu", "", "", 0x0447},
    {"kn", "", "", 0x044B},
    {"ml", "", "", 0x044C},
    {"pa", "", "", 0x0446},
    {"ur", "", "", 0x0420},
    {"fa", "", "", 0x0429},
    {"he", "", "", 0x040D},
    {"ar", "", "", 0x0401},
    {"ar", "SA", "", 0x0401},
    {"ar", "EG", "", 0x0C01},
    {"ar", "AE", "", 0x3801},
    {"kk", "", "", 0x043F},
    {"uz", "", "", 0x0443},
    {"az", "", "", 0x042C},
    {"ka", "", "", 0x0437},
    {"hy", "", "", 0x042B},
    {"mn", "", "", 0x0450},
    {"km", "", "", 0x0453},
    {"lo", "", "", 0x0454},
    {"si", "", "", 0x045B},
    {"ne", "", "", 0x0461},
};

std::string lower(std::string_view s)
{
    std::string out(s);
    // The unsigned char parameter matters: std::tolower is undefined for a negative value, which a
    // plain char above 0x7F can be.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string upper(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

} // namespace

// Example: "sr_RS.UTF-8@latin" splits into "sr", "RS" and "latin". The plain "sr" row becomes the
// usual one, then the "latin" row matches and gives 0x241A; without the modifier the result is
// 0x281A.
std::uint16_t languageIdFromLocale(std::string_view locale)
{
    // language[_TERRITORY][.codeset][@modifier]
    std::string_view modifier;
    // The modifier comes off first, since cutting at the dot would throw it away with the codeset.
    if (auto at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    // Dropped before the territory is taken, which would otherwise read "RS.UTF-8" and match no
    // row.
    if (auto dot = locale.find('.'); dot != std::string_view::npos)
        locale = locale.substr(0, dot);
    std::string_view territory;
    if (auto underscore = locale.find('_'); underscore != std::string_view::npos) {
        territory = locale.substr(underscore + 1);
        locale = locale.substr(0, underscore);
    }
    const std::string language = lower(locale);
    const std::string country = upper(territory);
    const std::string variant = lower(modifier);

    const LocaleLanguage* usual = nullptr;
    // A modifier row must stand ahead of its language's territory rows, or a territory match
    // returns before it is reached.
    for (const LocaleLanguage& row : kLanguages) {
        if (row.language != language)
            continue;
        if (!row.modifier.empty()) {
            // A script variant counts for every territory of its language.
            if (row.modifier == variant)
                return row.id;
            // Skipped before it can become the usual row. A modifier no row lists, as in
            // "de_DE@euro", is simply ignored.
            continue;
        }
        if (!usual && row.territory.empty())
            usual = &row;
        // Without the check for an empty country, "sr@latin" would match the plain "sr" row's
        // empty territory and return before the "latin" row.
        if (!country.empty() && row.territory == country)
            return row.id;
    }
    // "es_UY" matches no territory and ends here with 0x0C0A.
    return usual ? usual->id : kUnknownLanguage;
}

// The view points into the environment itself, so use or copy it before anything changes that
// variable.
std::string_view messagesLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty LC_ALL is passed over, but LC_ALL=C decides and leads to kUnknownLanguage even
        // when LANG names German.
        if (value && *value)
            return value;
    }
    return {};
}

std::uint16_t userLanguageId()
{
    return languageIdFromLocale(messagesLocale());
}

} // namespace tumbel

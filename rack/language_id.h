#pragma once
// The user's interface language as a Windows language id (primary language in the low 10 bits,
// sublanguage above), which names the language packs: tumbel0407.so is German (Germany).
// Qt-free.

#include <cstdint>
#include <string_view>

namespace tumbel {

// No language known: the id a system gives when it cannot tell.
inline constexpr std::uint16_t kUnknownLanguage = 0xFFFF;

// The id for a POSIX locale name "language[_TERRITORY][.codeset][@modifier]": "de_DE.UTF-8"
// gives 0x0407, "fr_CA" 0x0C0C. A territory the table does not list gives the language's usual
// one ("de_BE" is taken as German of Germany); "C", "POSIX", an empty name and languages the
// table does not list give kUnknownLanguage. Those name no language to look a pack up by, and
// no pack is ever built for 0xFFFF, so the program's own English resources are used.
std::uint16_t languageIdFromLocale(std::string_view locale);

// The locale that decides the language of messages, by the POSIX order: LC_ALL, then
// LC_MESSAGES, then LANG; the first that is set and not empty. Empty when none is.
std::string_view messagesLocale();

// languageIdFromLocale(messagesLocale()).
std::uint16_t userLanguageId();

} // namespace tumbel

#pragma once
// Which language pack the rack player takes its worded resources from. Newer systems name the
// pack by the user's interface language (tumbel0407.so for German, then tumbel0007.so for any
// German); older ones by the resource locale the user's registry keeps. The names are computed
// apart from the loading so that the choice can be checked without any module present.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/system.h"
#include "resource_module.h"

namespace tumbel {

// Newer systems name packs by language id: major version above 4, or minor version 90 or more.
bool namesPacksByLanguage(const platform::OsVersion& os);

// "tumbel%04x.so" of the id, then of its primary language (id & 0x3FF).
std::vector<std::string> candidatesForLanguage(std::uint16_t languageId);

// From the registry's resource locale, an eight-digit hexadecimal locale such as "00000407":
// "tumbel" + the digits from the fifth on + ".so", then "tumbel00" + the digits from the seventh
// on + ".so" (tumbel0407.so, tumbel0007.so). Names are lower case, as the packs are built.
// Without a value (or one that is not such a number: too short, or not hexadecimal, which could
// otherwise name any file) only "tumbelffff.so" is tried: there is no language to fall back on.
std::vector<std::string> candidatesForResourceLocale(const std::optional<std::string>& value);

// The default value of HKCU "Control Panel\Desktop\ResourceLocale" as text, read into at most
// 32 bytes; nullopt when the key or value is missing or longer.
std::optional<std::string> readResourceLocale(platform::Registry& registry);

// The candidates for this system: by language on newer systems, by resource locale on older.
// Only the input the system's way needs is consulted (`resourceLocale` may be absent on newer
// systems, `languageId` is ignored on older ones).
std::vector<std::string> resourceLibraryCandidates(const platform::OsVersion& os, std::uint16_t languageId,
                                                   const std::optional<std::string>& resourceLocale);

// Loads the first of `candidates` that loads (ResourceModule::load); the program's own
// resources when none does.
ResourceModule loadFirstResourceModule(const std::vector<std::string>& candidates,
                                       const std::filesystem::path& programDir);

// The whole choice for the running program: the system version from platform::osVersion(), the
// language from the locale (userLanguageId()) or the resource locale from the registry under the
// system root, then loadFirstResourceModule.
ResourceModule loadResourceLibrary(const std::filesystem::path& programDir);

} // namespace tumbel

/*
 * Checks the choice of a language pack from both ends: first the candidate names and the registry
 * read by themselves, then the loading of real packs from folders built for the test. The system
 * version decides whether names come from a language number or from a resource locale text; either
 * way the exact name comes before the primary language's. The loader takes the first candidate
 * that loads and otherwise ends at the program's own table. A file name and one string then tell
 * which module answered. Registry and environment outlast a single case, so a case sets or clears
 * them before it loads.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pack_folder.h"
#include "resource_library.h"
#include "scoped_env.h"

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using testsupport::placePack;
using testsupport::programFolder;
using testsupport::ScopedEnv;

namespace {

// Returns a value, so a bad text can only be reported with EXPECT: the test is marked as failed,
// but the caller still goes on with whatever the version holds.
platform::OsVersion os(const char* text)
{
    platform::OsVersion version;
    EXPECT_TRUE(platform::parseOsVersion(text, version)) << text;
    return version;
}

// A failed ASSERT leaves this helper and not the test that called it. The failure is still
// recorded, with the caller continuing on an unset locale.
void setResourceLocale(std::string_view value)
{
    platform::Registry registry;
    auto key = registry.createKey(platform::Hive::CurrentUser, "Control Panel\\Desktop\\ResourceLocale");
    ASSERT_TRUE(key);
    ASSERT_EQ(key->setString("", value), platform::RegStatus::Ok);
}

} // namespace

TEST(ResourceCandidatesTest, NewerSystemsNameByLanguageOlderOnesByResourceLocale)
{
    struct Case {
        const char* os;
        std::uint16_t language;
        // No value means that the locale could not be read, which is kept apart from an empty text
        // that was read. The table expects the same fallback name for both.
        std::optional<std::string> resourceLocale;
        Names names;
    };
    // A language number's second name keeps the low ten bits: 0x0C0C & 0x03FF is 0x000C, and
    // 0xFFFF gives 03ff. A resource locale is handled as text: four characters are cut off the
    // front, and the second name has zeros for the next two, so "0000040C" gives 040c and 000c.
    // The ten-character row shows that this is cutting and not arithmetic, since it keeps all six
    // remaining digits. Text that is no use leaves the single name with ffff.
    const Case cases[] = {
        {"5.1.2600 nt", 0x0407, std::nullopt, {"tumbel0407.so", "tumbel0007.so"}},
        {"5.1.2600 nt", 0x0409, "0000040C", {"tumbel0409.so", "tumbel0009.so"}}, // locale ignored
        {"5.1.2600 nt", 0x0C0C, std::nullopt, {"tumbel0c0c.so", "tumbel000c.so"}},
        {"5.1.2600 nt", 0xFFFF, std::nullopt, {"tumbelffff.so", "tumbel03ff.so"}},
        {"6.0.6000 nt", 0x0411, std::nullopt, {"tumbel0411.so", "tumbel0011.so"}},
        {"4.90.3000 9x", 0x040C, std::nullopt, {"tumbel040c.so", "tumbel000c.so"}}, // minor 90: newer
        {"4.10.1998 9x", 0x0407, "00000407", {"tumbel0407.so", "tumbel0007.so"}},   // language ignored
        {"4.0.950 9x", 0xFFFF, "0000040C", {"tumbel040c.so", "tumbel000c.so"}},     // lower case
        {"4.0.1381 nt", 0x0409, "00000c0c", {"tumbel0c0c.so", "tumbel000c.so"}},
        {"3.51.1057 nt", 0x0409, "00000409", {"tumbel0409.so", "tumbel0009.so"}},
        {"4.10.1998 9x", 0x0407, std::nullopt, {"tumbelffff.so"}}, // unreadable: no second try
        {"4.10.1998 9x", 0x0407, "", {"tumbelffff.so"}},
        {"4.10.1998 9x", 0x0407, "0407", {"tumbelffff.so"}},       // too short to cut
        {"4.10.1998 9x", 0x0407, "00/../../x", {"tumbelffff.so"}}, // no number: could name any file
        {"4.10.1998 9x", 0x0407, "0000 407", {"tumbelffff.so"}},
        {"4.10.1998 9x", 0x0407, "0000040700", {"tumbel040700.so", "tumbel000700.so"}}, // cut as it is
    };
    for (const Case& c : cases)
        EXPECT_EQ(tumbel::resourceLibraryCandidates(os(c.os), c.language, c.resourceLocale), c.names)
            << c.os << " " << std::hex << c.language << " " << c.resourceLocale.value_or("(none)");
}

TEST(ResourceCandidatesTest, TheResourceLocaleIsTheKeysDefaultValueOfAtMost32Bytes)
{
    platform::Registry registry;
    // The order of the next checks matters: each adds one thing to the registry, first the key,
    // then a named value, and the default value comes last. The first check needs a registry in
    // which the key does not exist yet.
    EXPECT_EQ(tumbel::readResourceLocale(registry), std::nullopt) << "no key";
    auto key = registry.createKey(platform::Hive::CurrentUser, "Control Panel\\Desktop\\ResourceLocale");
    ASSERT_TRUE(key);
    EXPECT_EQ(tumbel::readResourceLocale(registry), std::nullopt) << "no default value";
    ASSERT_EQ(key->setString("Other", "00000407"), platform::RegStatus::Ok);
    EXPECT_EQ(tumbel::readResourceLocale(registry), std::nullopt) << "a named value is not the default";

    struct Case {
        std::string stored;
        std::optional<std::string> read;
    };
    // The limit counts the terminating zero: 31 characters and the zero fill 32 bytes exactly,
    // while 32 characters need 33 and read as no value instead of a shortened one.
    const Case cases[] = {
        {"00000407", "00000407"},
        {std::string(31, '0'), std::string(31, '0')}, // 32 bytes with its terminating zero
        {std::string(32, '0'), std::nullopt},         // 33: longer than the buffer
    };
    for (const Case& c : cases) {
        // The key's default value is overwritten on each pass, so no row sees the text of the row
        // before.
        ASSERT_EQ(key->setString("", c.stored), platform::RegStatus::Ok);
        EXPECT_EQ(tumbel::readResourceLocale(registry), c.read) << c.stored;
    }
    // Text stored without a terminating zero reads the same.
    const std::string bare = "0000040C";
    // The span covers the eight characters and leaves out the zero that std::string keeps behind
    // them, so the reader has to find the end from the stored size.
    ASSERT_EQ(key->set("", platform::RegType::Sz,
                       std::span(reinterpret_cast<const std::uint8_t*>(bare.data()), bare.size())),
              platform::RegStatus::Ok);
    EXPECT_EQ(tumbel::readResourceLocale(registry), "0000040C");
}

TEST(ResourceLibraryTest, TheFirstCandidateThatLoadsServesElseTheProgram)
{
    struct Case {
        const char* name;
        std::vector<std::pair<fs::path, std::string>> folder; // module, placed as
        // Compared with the file name and also used for isProgram(), which must be true exactly
        // when this is empty.
        std::string loaded;                                   // "" for the program
        QString tip;
    };
    const fs::path notALibrary = testsupport::fixture("rack/not-a-library.so");
    // The candidates for 0x0407 are tumbel0407.so and then tumbel0007.so. The German pack and the
    // test pack word the same string differently, so the tip proves which module's table was read
    // even where both files are present.
    const Case cases[] = {
        {"only the primary language's pack",
         {{TEST_PACK, "tumbel0007.so"}},
         "tumbel0007.so",
         "Abspielen (Testpaket)"},
        {"the exact language first",
         {{GERMAN_PACK, "tumbel0407.so"}, {TEST_PACK, "tumbel0007.so"}},
         "tumbel0407.so",
         "Wiedergabe"},
        {"no pack: the program's own table", {}, "", "Play"},
        {"another language's pack is not taken", {{FRENCH_PACK, "tumbel040c.so"}}, "", "Play"},
        {"a refused first candidate falls to the second",
         {{TEST_PACK_OTHER_VERSION, "tumbel0407.so"}, {TEST_PACK, "tumbel0007.so"}},
         "tumbel0007.so",
         "Abspielen (Testpaket)"},
        {"nothing usable",
         {{notALibrary, "tumbel0407.so"}, {TEST_PACK_NO_ENTRY, "tumbel0007.so"}},
         "",
         "Play"},
    };
    for (const Case& c : cases) {
        // A folder for each case keeps the packs placed for one case from being found by the next.
        const fs::path dir = programFolder() / c.name;
        fs::create_directories(dir);
        for (const auto& [module, name] : c.folder)
            placePack(module, dir, name);
        const tumbel::ResourceModule module =
            tumbel::loadFirstResourceModule(tumbel::candidatesForLanguage(0x0407), dir);
        EXPECT_EQ(module.isProgram(), c.loaded.empty()) << c.name;
        EXPECT_EQ(module.fileName(), c.loaded) << c.name;
        EXPECT_EQ(module.string(61206), c.tip) << c.name;
    }
}

// Takes the whole path through loadResourceLibrary: the version, locale and registry are set up as
// a run would find them, and nothing but the folder is passed in.
TEST(ResourceLibraryTest, TheRunningProgramChoosesByItsSystemLocaleAndRegistry)
{
    struct Case {
        const char* name;
        std::optional<std::string> osVersion; // OSTREL_OS_VERSION; none: the default, newer
        std::optional<std::string> lcAll, lang;
        std::optional<std::string> resourceLocale;
        std::vector<std::pair<fs::path, std::string>> folder;
        std::string loaded;
        QString tip;
    };
    // The Canadian row relies on the fallback, as its language number 0x0C0C gives tumbel0c0c.so
    // first and then tumbel000c.so. In the row with "C", LC_ALL outranks LANG, so the German LANG
    // must have no effect. The older systems get a German locale next to a pack for it, to show
    // that the locale is not consulted there.
    const Case cases[] = {
        {"German locale",
         std::nullopt,
         "de_DE.UTF-8",
         std::nullopt,
         std::nullopt,
         {{GERMAN_PACK, "tumbel0407.so"}, {FRENCH_PACK, "tumbel040c.so"}},
         "tumbel0407.so",
         "Wiedergabe"},
        {"French of Canada finds the French pack under its primary language",
         std::nullopt,
         std::nullopt,
         "fr_CA.UTF-8",
         std::nullopt,
         {{FRENCH_PACK, "tumbel000c.so"}},
         "tumbel000c.so",
         "Lecture"},
        {"no language named",
         std::nullopt,
         "C",
         "de_DE.UTF-8",
         std::nullopt,
         {{GERMAN_PACK, "tumbel0407.so"}},
         "",
         "Play"},
        {"older system: the registry decides, not the locale",
         "4.10.1998 9x",
         "de_DE.UTF-8",
         std::nullopt,
         "0000040C",
         {{GERMAN_PACK, "tumbel0407.so"}, {FRENCH_PACK, "tumbel040c.so"}},
         "tumbel040c.so",
         "Lecture"},
        {"older system without a resource locale",
         "4.0.950 9x",
         "de_DE.UTF-8",
         std::nullopt,
         std::nullopt,
         {{GERMAN_PACK, "tumbel0407.so"}, {TEST_PACK, "tumbelffff.so"}},
         "tumbelffff.so",
         "Abspielen (Testpaket)"},
        {"older system, nothing found",
         "4.0.950 9x",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {{GERMAN_PACK, "tumbel0407.so"}},
         "",
         "Play"},
    };
    for (const Case& c : cases) {
        const fs::path dir = programFolder() / c.name;
        fs::create_directories(dir);
        for (const auto& [module, name] : c.folder)
            placePack(module, dir, name);
        // Removes the locale that an earlier case may have left, or a case without one would load
        // that case's language.
        platform::Registry().deleteKey(platform::Hive::CurrentUser, "Control Panel\\Desktop\\ResourceLocale");
        if (c.resourceLocale)
            setResourceLocale(*c.resourceLocale);
        // The pointer leads into the string held by the case, which outlives the environment
        // settings made from it. An absent value becomes a null pointer.
        const auto text = [](const std::optional<std::string>& v) { return v ? v->c_str() : nullptr; };
        // These are named objects so that they last to the end of the pass; they have to be in
        // place before loadResourceLibrary reads the environment.
        ScopedEnv version("OSTREL_OS_VERSION", text(c.osVersion));
        ScopedEnv all("LC_ALL", text(c.lcAll));
        // LC_MESSAGES ranks between LC_ALL and LANG. Without this line, a value from the machine
        // running the tests could override the LANG of a case.
        ScopedEnv messages("LC_MESSAGES", nullptr);
        ScopedEnv lang("LANG", text(c.lang));
        const tumbel::ResourceModule module = tumbel::loadResourceLibrary(dir);
        EXPECT_EQ(module.fileName(), c.loaded) << c.name;
        EXPECT_EQ(module.string(61206), c.tip) << c.name;
    }
}

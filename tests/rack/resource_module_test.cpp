/*
 * Checks a single resource module: what the program's built-in tables answer, where a pack is
 * searched for, what is refused as a pack, and how long a loaded one stays in memory. The tests
 * copy pack libraries under chosen names into a program folder, ask for them by file name and
 * recognise the result by string 61206, which differs from pack to pack. Loading gives an empty
 * optional on refusal, so a test checks for a value before it reads any resource. Copies of a
 * module share one loaded library, which goes when the last copy does.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <optional>

#include "pack_folder.h"
#include "resource_module.h"

namespace fs = std::filesystem;
using testsupport::placePack;
using testsupport::programFolder;

namespace {

// AddressSanitizer's dlopen calls the real one from its own library, so the search follows that
// library's run path instead of the test program's, which names the folder standing for the
// system's library search.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSearchFollowsTheTestsRunPath = false;
#else
// Consulted for the one case that finds its pack through the library search; the other cases run
// in either build.
constexpr bool kSearchFollowsTheTestsRunPath = true;
#endif

} // namespace
using tumbel::ResourceModule;

TEST(ResourceModuleTest, TheProgramHasEveryResourceInEnglish)
{
    const ResourceModule program = ResourceModule::program();
    EXPECT_TRUE(program.isProgram());
    EXPECT_EQ(program.fileName(), "");
    EXPECT_EQ(program.string(61206), "Play");
    EXPECT_EQ(program.string(61233), "Seeking bar");
    // An id without a resource is no error: it gives an empty string here, and further down a null
    // image, an empty menu and a null dialog pointer.
    EXPECT_TRUE(program.string(61234).isEmpty());
    const QImage skin = program.bitmap(tumbel::IDB_SKIN);
    EXPECT_EQ(skin.size(), QSize(300, 520));
    EXPECT_TRUE(program.bitmap(133).isNull());
    EXPECT_FALSE(program.menu(tumbel::IDR_ENVIRONMENT_MENU).empty());
    EXPECT_FALSE(program.menu(tumbel::IDR_SKIN_MENU).empty());
    EXPECT_TRUE(program.menu(109).empty());
    // Has to be fatal, because the next line goes through the pointer.
    ASSERT_TRUE(program.dialog(tumbel::IDD_ATTRIBUTE));
    EXPECT_EQ(program.dialog(tumbel::IDD_ATTRIBUTE)->caption, "Attribute");
    EXPECT_EQ(program.dialog(141), nullptr);
}

TEST(ResourceModuleTest, LoadsFromTheProgramFolderBeforeTheLibrarySearch)
{
    struct Case {
        const char* name;
        const char* inFolder; // module copied into the program folder as `file`, or none
        std::string file;
        QString tip; // string 61206 of the module loaded; empty when none loads
    };
    // In the third row the same name can be found in both places, so the German tip shows that the
    // folder was tried first. An empty tip marks the row in which loading must fail.
    const Case cases[] = {
        {"from the folder", TEST_PACK, "tumbel0007.so", "Abspielen (Testpaket)"},
        {"by the library search", nullptr, SYSTEM_PACK_NAME, "Play from the search path"},
        {"the folder's comes first", GERMAN_PACK, SYSTEM_PACK_NAME, "Wiedergabe"},
        {"nowhere", nullptr, "tumbel0007.so", ""},
    };
    for (const Case& c : cases) {
        // Holds for the second row alone: no file in the folder, yet a tip is expected. The
        // "nowhere" row has no tip and is still run.
        if (!c.inFolder && !c.tip.isEmpty() && !kSearchFollowsTheTestsRunPath)
            continue;
        const fs::path dir = programFolder() / c.name;
        fs::create_directories(dir);
        if (c.inFolder)
            placePack(c.inFolder, dir, c.file);
        const std::optional<ResourceModule> module = ResourceModule::load(c.file, dir);
        ASSERT_EQ(module.has_value(), !c.tip.isEmpty()) << c.name;
        if (!module)
            continue;
        EXPECT_FALSE(module->isProgram()) << c.name;
        EXPECT_EQ(module->fileName(), c.file) << c.name;
        EXPECT_EQ(module->string(61206), c.tip) << c.name;
    }
}

TEST(ResourceModuleTest, RefusesWhatIsNoPackOfThisVersion)
{
    struct Case {
        const char* name;
        fs::path source;
        std::string file; // the name asked for, relative to the program folder
    };
    // For the path case a good pack really is placed in the subfolder, so the refusal can only
    // come from the form of the name and not from a file that is absent.
    const Case cases[] = {
        {"another layout version", TEST_PACK_OTHER_VERSION, "tumbel0407.so"},
        {"no entry point", TEST_PACK_NO_ENTRY, "tumbel0407.so"},
        {"not a library", testsupport::fixture("rack/not-a-library.so"), "tumbel0407.so"},
        {"a path, not a name", TEST_PACK, "sub/tumbel0407.so"},
        {"no name", TEST_PACK, ""},
    };
    for (const Case& c : cases) {
        const fs::path dir = programFolder() / c.name;
        // With "sub/tumbel0407.so" this makes the subfolder too. With an empty name, dir / "" ends
        // in a separator and its parent is dir itself, so the case still has its folder.
        fs::create_directories((dir / c.file).parent_path());
        if (!c.file.empty())
            placePack(c.source, dir, c.file);
        EXPECT_FALSE(ResourceModule::load(c.file, dir).has_value()) << c.name;
    }
}

TEST(ResourceModuleTest, TheModuleStaysLoadedWhileACopyLives)
{
    const fs::path dir = programFolder();
    placePack(TEST_PACK, dir, "tumbel0007.so");
    const fs::path path = dir / "tumbel0007.so";
    // RTLD_NOLOAD gives a handle only if the library is already in memory, but that handle counts
    // as a reference. It must be closed again, or the check itself would keep the module loaded
    // and the last expectation could not hold.
    auto isLoaded = [&] {
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            ::dlclose(handle);
        return handle != nullptr;
    };
    {
        // Declared outside the inner block so that the module it is copied from is destroyed
        // first, leaving this copy as the sole owner.
        std::optional<ResourceModule> copy;
        {
            const std::optional<ResourceModule> module = ResourceModule::load("tumbel0007.so", dir);
            ASSERT_TRUE(module);
            copy = *module;
        }
        // Fatal, since the reads below would touch unmapped memory if the library had gone.
        ASSERT_TRUE(isLoaded());
        // The tables are the module's own memory; they are still there.
        EXPECT_EQ(copy->string(61230), QString::fromUtf8("Lautstärke (Testpaket)"));
        const auto menu = copy->menu(tumbel::IDR_ENVIRONMENT_MENU);
        ASSERT_EQ(menu.size(), 3u);
        EXPECT_EQ(menu[1].text, "Eins");
        // A pack without a skin or dialog has none.
        EXPECT_TRUE(copy->bitmap(tumbel::IDB_SKIN).isNull());
        EXPECT_EQ(copy->dialog(tumbel::IDD_ATTRIBUTE), nullptr);
        EXPECT_TRUE(copy->menu(tumbel::IDR_SKIN_MENU).empty());
    }
    EXPECT_FALSE(isLoaded()) << "the last copy unloads the module";
}

/*
 * Checks how a set of DirectX components becomes a version code, and where that set comes from. A
 * comma-separated list, given directly or through OSTREL_DIRECTX, or a search for library files in
 * Wine folders yields the set. The probe goes through it in steps, and the code tells how far it
 * got. Where a test compares the probe's debug lines, the capture must be alive before the probe
 * runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/debug.h"
#include "platform/directx.h"
#include "sandbox.h"
#include "scoped_env.h"

namespace dx = platform::directx;

namespace {

dx::DirectXComponents components(const char* list)
{
    // A list that does not parse fails the test here, and the empty set returned instead keeps the
    // caller from reading an empty optional.
    auto parsed = dx::parseComponentList(list);
    EXPECT_TRUE(parsed) << list;
    return parsed.value_or(dx::DirectXComponents{});
}

using testsupport::ScopedEnv;

void touch(const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file).put('\0');
}

} // namespace

TEST(DirectXProbe, StopsAtTheFirstMissingStepWithItsCodeAndTrace)
{
    struct Case {
        const char* components;
        std::uint32_t code;
        const char* trace;
    };
    // The code is not simply the best step reached: without the cooperative level or the primary
    // surface it is 0, although DirectDraw 2 and DirectInput are there. With both DirectDraw 2 and
    // DirectMusic removed, only the first is traced and the code stays 0x100.
    const Case cases[] = {
        {"none", 0, ""},
        {"ddraw-library", 0, "Couldn't create DDraw\r\n"},
        {"ddraw-library,ddraw-object", 0x100, "Couldn't QI DDraw2\r\n"},
        {"ddraw,ddraw2", 0x200, "Couldn't LoadLibrary DInput\r\n"},
        {"ddraw,ddraw2,dinput-library", 0x200, "Couldn't GetProcAddress DInputCreate\r\n"},
        {"all,-cooplevel", 0, "Couldn't Set coop level\r\n"},
        {"all,-primary", 0, "Couldn't CreateSurface\r\n"},
        {"ddraw,ddraw2,dinput", 0x300, ""},
        {"ddraw,ddraw2,dinput,surface3", 0x500, ""},
        {"ddraw,ddraw2,dinput,surface3,surface4", 0x600, "Couldn't create CLSID_DirectMusic\r\n"},
        {"ddraw,ddraw2,dinput,surface3,surface4,dmusic", 0x601, ""},
        {"ddraw,ddraw2,dinput,surface3,surface4,dmusic,ddraw7", 0x700, ""},
        {"ddraw,ddraw2,dinput,surface3,surface4,dmusic,ddraw7,d3d8", 0x800, ""},
        {"all,-ddraw2,-dmusic", 0x100, "Couldn't QI DDraw2\r\n"},
        {"all,-ddraw-library", 0, ""},
        {"d3d8,dmusic,dinput", 0, ""},
    };
    for (const Case& c : cases) {
        platform::debug::CaptureSink trace;
        EXPECT_EQ(dx::directXVersionCode(components(c.components)), c.code) << c.components;
        EXPECT_EQ(trace.text(), c.trace) << c.components;
    }
}

TEST(DirectXProbe, EveryCodeHasItsText)
{
    const std::pair<std::uint32_t, const char*> texts[] = {
        {0, "Not installed"},   {0x100, "DirectX 1"}, {0x200, "DirectX 2"},
        {0x300, "DirectX 3"},   {0x500, "DirectX 5"}, {0x600, "DirectX 6"},
        {0x601, "DirectX 6.1"}, {0x700, "DirectX 7"}, {0x800, "DirectX 8 or better"},
    };
    for (auto [code, text] : texts)
        EXPECT_EQ(dx::directXVersionText(code), text) << code;
    // 0x400 lies between two known codes, so the text belongs to exact codes, not to ranges.
    for (std::uint32_t code : {0x400u, 0x602u, 0x801u, 0x900u})
        EXPECT_FALSE(dx::directXVersionText(code)) << code;
}

TEST(DirectXPresence, ComponentListsAreStrict)
{
    EXPECT_EQ(dx::parseComponentList(""), dx::DirectXComponents{});
    EXPECT_EQ(dx::parseComponentList(" ddraw , d3d8 "), dx::parseComponentList("ddraw,d3d8"));
    EXPECT_EQ(dx::parseComponentList("all,-all"), dx::DirectXComponents{});
    // An empty list is valid, but an empty item between commas is not, and one bad item refuses
    // the whole list.
    for (const char* bad : {"ddraw,bogus", "ddraw,,d3d8", "-", "DDRAW", "ddraw;d3d8"})
        EXPECT_FALSE(dx::parseComponentList(bad)) << bad;
}

TEST(DirectXPresence, EnvironmentChoosesTheBackend)
{
    {
        ScopedEnv env("OSTREL_DIRECTX", "all,-d3d8");
        EXPECT_EQ(dx::directXVersionCode(dx::makeDirectXPresence()->components()), 0x700u);
    }
    {
        ScopedEnv env("OSTREL_DIRECTX", "ddraw,typo");
        // The valid name before the typo does not count.
        EXPECT_EQ(dx::makeDirectXPresence()->components(), dx::DirectXComponents{});
    }
    {
        ScopedEnv env("OSTREL_DIRECTX", nullptr);
        auto presence = dx::makeDirectXPresence();
        EXPECT_NE(dynamic_cast<dx::WineDirectXPresence*>(presence.get()), nullptr);
    }
}

TEST(DirectXPresence, WineLibrariesGiveTheirComponents)
{
    const auto base = testsupport::sandbox().base / "wine";
    const std::vector<std::string> folders{(base / "lib/wine/*-windows").string(),
                                           (base / "old/wine").string()};
    dx::WineDirectXPresence wine(folders);
    // The folders do not exist yet, which counts as no components and not as an error.
    EXPECT_EQ(wine.components(), dx::DirectXComponents{});

    touch(base / "lib/wine/i386-windows/ddraw.dll");
    touch(base / "lib/wine/i386-windows/dinput.dll");
    std::filesystem::create_directories(base / "lib/wine/i386-windows/dmusic.dll"); // a folder is no library
    {
        platform::debug::CaptureSink trace;
        EXPECT_EQ(dx::directXVersionCode(wine.components()), 0x600u);
        EXPECT_EQ(trace.text(), "Couldn't create CLSID_DirectMusic\r\n");
    }
    // The star also matches this second folder, and what the folders hold is added up. The same
    // object sees the new file, so the result of an earlier call is not kept.
    touch(base / "lib/wine/x86_64-windows/dmusic.dll");
    EXPECT_EQ(dx::directXVersionCode(wine.components()), 0x700u) << "DirectDraw 7 without d3d8";
    // A name ending in .dll.so counts as well.
    touch(base / "old/wine/d3d8.dll.so");
    EXPECT_EQ(dx::directXVersionCode(wine.components()), 0x800u);
}

TEST(DirectXPresence, DefaultWineFoldersAreAbsolutePatterns)
{
    for (const std::string& folder : dx::WineDirectXPresence::wineLibraryFolders())
        EXPECT_EQ(folder.front(), '/') << folder;
}

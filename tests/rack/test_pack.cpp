// A small language pack for the loading tests: a few tips and a one-item environment menu, no
// skin. TEST_PACK_VERSION builds it with another layout version, TEST_PACK_NO_ENTRY without the
// entry point, TEST_PACK_TIP with another text for string 61206.
#include "resource_pack.h"

#ifndef TEST_PACK_VERSION
#define TEST_PACK_VERSION tumbel::res::kResourcePackVersion
#endif
#ifndef TEST_PACK_TIP
#define TEST_PACK_TIP "Abspielen (Testpaket)"
#endif

namespace {

using ui::menu_flag::EndPopup;
using ui::menu_flag::Popup;

constexpr ui::StringEntry kStrings[] = {
    {61206, TEST_PACK_TIP},
    {61230, "Lautstärke (Testpaket)"},
};

constexpr ui::MenuItemTemplate kMenu[] = {
    {0, "Test", Popup},
    {40002, "Eins"},
    {0, "", EndPopup},
};

} // namespace

#ifndef TEST_PACK_NO_ENTRY
extern "C" __attribute__((visibility("default"))) const tumbel::res::ResourcePack* tumbel_resource_pack()
{
    static const tumbel::res::ResourcePack pack{
        .version = TEST_PACK_VERSION,
        .languageId = 0x0007,
        .skinPixels = {},
        .strings = kStrings,
        .environmentMenu = kMenu,
        .skinMenu = {},
        .attributeDialog = nullptr,
    };
    return &pack;
}
#else
extern "C" __attribute__((visibility("default"))) int tumbel_something_else()
{
    return static_cast<int>(kStrings[0].id) + kMenu[0].id;
}
#endif

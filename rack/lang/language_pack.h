#pragma once
// The pack a language module's tumbel_resource_pack() hands over, put together the same way for
// every language: the module's own tables and base skin, at the pack version this program was
// built with. Built on the first call and kept while the module stays loaded.

#include <cstdint>

#include "resource_pack.h"
#include "skin_pixels.h"

namespace tumbel::res {

template <std::uint16_t LanguageId, const auto& Strings, const auto& EnvironmentMenu, const auto& SkinMenu,
          const ui::DialogTemplate& AttributeDialog>
const ResourcePack* languagePack()
{
    static const ResourcePack pack{
        .version = kResourcePackVersion,
        .languageId = LanguageId,
        .skinPixels = baseSkinPixels(),
        .strings = Strings,
        .environmentMenu = EnvironmentMenu,
        .skinMenu = SkinMenu,
        .attributeDialog = &AttributeDialog,
    };
    return &pack;
}

} // namespace tumbel::res

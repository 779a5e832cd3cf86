// The program's resources as a pack, so the player reads its own English resources and a loaded
// language pack the same way.
#include "program_resources.h"
#include "skin_pixels.h"

namespace tumbel::res {

const ResourcePack& programPack()
{
    static const ResourcePack pack{
        .version = kResourcePackVersion,
        .languageId = 0x0409,
        .skinPixels = baseSkinPixels(),
        .strings = programStrings(),
        .environmentMenu = programEnvironmentMenu(),
        .skinMenu = programSkinMenu(),
        .attributeDialog = &kProgramAttributeTemplate,
    };
    return pack;
}

} // namespace tumbel::res

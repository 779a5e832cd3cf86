#include "sound_effect_page.h"

#include "res/resources.h"

namespace zelmora {

CSndEfctPage::CSndEfctPage(AppletContext& context)
    : PropertyPage(res::kSoundEffectTemplate), m_context(context)
{
}

} // namespace zelmora

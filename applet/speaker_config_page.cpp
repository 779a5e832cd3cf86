#include "speaker_config_page.h"

#include "res/resources.h"

namespace zelmora {

CSpkCfgPage::CSpkCfgPage(AppletContext& context)
    : PropertyPage(res::kSpeakerConfigTemplate), m_context(context)
{
}

void CSpkCfgPage::OnMixerControlChange(std::uint32_t, std::uint32_t)
{
    ++m_nMixerChanges;
}

} // namespace zelmora

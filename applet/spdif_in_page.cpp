#include "spdif_in_page.h"

#include "res/resources.h"

namespace zelmora {

CSpdifInPage::CSpdifInPage(AppletContext& context) : PropertyPage(res::kSpdifInTemplate), m_context(context)
{
}

void CSpdifInPage::OnMixerControlChange(std::uint32_t, std::uint32_t)
{
    ++m_nMixerChanges;
}

} // namespace zelmora

#include "speaker_test_page.h"

#include "res/resources.h"

namespace zelmora {

CSpkTestPage::CSpkTestPage(AppletContext& context)
    : PropertyPage(res::kSpeakerTestTemplate), m_context(context)
{
}

} // namespace zelmora

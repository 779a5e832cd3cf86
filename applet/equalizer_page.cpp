#include "equalizer_page.h"

#include "res/resources.h"

namespace zelmora {

CEqualizerPage::CEqualizerPage(AppletContext& context)
    : PropertyPage(res::kEqualizerTemplate), m_context(context)
{
}

} // namespace zelmora

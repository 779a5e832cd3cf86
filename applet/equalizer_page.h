#pragma once
// The Equalizer page: the ten-band equalizer.
// For now the page shows its template; its behaviour joins later.

#include "applet_context.h"
#include "ui/property_page.h"

namespace zelmora {

class CEqualizerPage : public ui::PropertyPage {
public:
    explicit CEqualizerPage(AppletContext& context);

private:
    AppletContext& m_context;
};

} // namespace zelmora

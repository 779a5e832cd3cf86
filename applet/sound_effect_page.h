#pragma once
// The Sound Effect page: environment presets, karaoke voice cancellation and key shift, automatic gain
// control. For now the page shows its template; its behaviour joins later.

#include "applet_context.h"
#include "ui/property_page.h"

namespace zelmora {

class CSndEfctPage : public ui::PropertyPage {
public:
    explicit CSndEfctPage(AppletContext& context);

private:
    AppletContext& m_context;
};

} // namespace zelmora

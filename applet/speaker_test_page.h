#pragma once
// The Speaker Test page: a test sound on each speaker.
// For now the page shows its template; its behaviour joins later.

#include "applet_context.h"
#include "ui/property_page.h"

namespace zelmora {

class CSpkTestPage : public ui::PropertyPage {
public:
    explicit CSpkTestPage(AppletContext& context);

private:
    AppletContext& m_context;
};

} // namespace zelmora

#pragma once
// The Speaker Configuration page: 2, 4 or 6 speaker channels and the switching of the line-in
// and microphone jacks to speaker outputs. For now the page shows its template and holds the
// two jack-switch control descriptions the sheet fills in; its behaviour joins later.

#include <cstdint>

#include "applet_context.h"
#include "ui/property_page.h"

namespace zelmora {

class CSpkCfgPage : public ui::PropertyPage {
public:
    explicit CSpkCfgPage(AppletContext& context);

    // A control of the driver's mixer changed (the sheet calls this only while the page's
    // window exists).
    void OnMixerControlChange(std::uint32_t mixerHandle, std::uint32_t controlId);

    // The "Surround" and "Center" ON/OFF switches on the speakers destination; size 0 and id -1
    // when the mixer has none.
    drvctl::MixerControlDescription m_surroundControl;
    drvctl::MixerControlDescription m_centerControl;

    // How many mixer changes reached the page.
    int mixerChangesSeen() const { return m_nMixerChanges; }

private:
    AppletContext& m_context;
    int m_nMixerChanges = 0;
};

} // namespace zelmora

#pragma once
// The SPDIF-In page: the S/PDIF input's lock status, sampling rate and copy flag, and its
// real-time monitor switch. For now the page shows its template and holds the control
// description the sheet fills in; its behaviour joins later.

#include <cstdint>

#include "applet_context.h"
#include "ui/property_page.h"

namespace zelmora {

class CSpdifInPage : public ui::PropertyPage {
public:
    explicit CSpdifInPage(AppletContext& context);

    // A control of the driver's mixer changed (the sheet calls this only while the page's
    // window exists).
    void OnMixerControlChange(std::uint32_t mixerHandle, std::uint32_t controlId);

    // The ON/OFF switch of the "SPDIF" recording source; size 0 and id -1 when the mixer has none.
    drvctl::MixerControlDescription m_spdifControl;

    // How many mixer changes reached the page.
    int mixerChangesSeen() const { return m_nMixerChanges; }

private:
    AppletContext& m_context;
    int m_nMixerChanges = 0;
};

} // namespace zelmora

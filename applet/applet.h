#pragma once
// The applet behind the CPlApplet entry: the init count, the one-time start-up that decides
// whether the applet loads, the inquiry records and resources, and opening the sheet.
//
// An Applet borrows the platform services it runs on, so a test builds one over an in-process
// driver and scripted dialogs while the library's entry point builds one over the real services.
// The host calls it on its UI thread only.

#include <cstdint>
#include <functional>

#include "applet_context.h"
#include "cpl/cpl.h"

namespace zelmora {

class CTonvanePropSheet;

class Applet {
public:
    Applet(platform::Devices& devices, platform::Mixers& mixers, platform::directx::DirectXPresence& directx,
           ui::Services services);

    // One message of the control-panel protocol (cpl/cpl.h); writes its trace line first.
    std::int32_t CPlApplet(cpl::WindowHandle window, std::uint32_t message, std::intptr_t param1,
                           std::intptr_t param2);

    int initCount() const { return m_nInitCount; }
    AppletContext& context() { return m_context; }

    // Called with the sheet once its window exists, before the modal run (tests and
    // instrumentation look at or close the sheet from here).
    std::function<void(CTonvanePropSheet&)> sheetOpened;

private:
    bool startUp();
    void openSheet();
    std::int32_t loadResource(cpl::ResourceRequest& request);

    drvctl::DriverLink m_link;
    drvctl::DriverMixer m_mixer;
    AppletContext m_context;
    std::int32_t m_nInitCount = 0;
};

} // namespace zelmora

// The library's one export. The control-panel protocol reaches the applet through a plain C
// function, so the applet and the platform services it runs on live for as long as the library
// is loaded, made on the first message.
#include <memory>

#include "applet.h"
#include "platform/system.h"

namespace {

struct LoadedApplet {
    std::unique_ptr<platform::Devices> devices = platform::makeRuntimeDirDevices(platform::runtimeDir());
    std::unique_ptr<platform::Mixers> mixers = platform::makeRuntimeDirMixers(platform::runtimeDir());
    std::unique_ptr<platform::directx::DirectXPresence> directx = platform::directx::makeDirectXPresence();
    ui::QtServices services;
    zelmora::Applet applet{*devices, *mixers, *directx, services.services()};
};

LoadedApplet& loadedApplet()
{
    static LoadedApplet loaded;
    return loaded;
}

} // namespace

CPL_EXPORT std::int32_t CPlApplet(cpl::WindowHandle window, std::uint32_t message, std::intptr_t param1,
                                  std::intptr_t param2)
{
    return loadedApplet().applet.CPlApplet(window, message, param1, param2);
}

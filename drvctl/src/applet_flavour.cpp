// Linked into drvctl-applet: programs built on it talk to the driver as the applet does.
#include "drvctl/flavour.h"

namespace drvctl {

const Flavour& programFlavour()
{
    return appletFlavour();
}

} // namespace drvctl

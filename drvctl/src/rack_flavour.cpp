// Linked into drvctl-rack: programs built on it talk to the driver as the rack player does.
#include "drvctl/flavour.h"

namespace drvctl {

const Flavour& programFlavour()
{
    return rackFlavour();
}

} // namespace drvctl

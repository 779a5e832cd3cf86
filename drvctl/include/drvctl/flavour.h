#pragma once
// The two builds of the driver control library differ only in data: the list of supported
// controllers (the rack player does not know the 82801DA) and whether failures of discovery and
// of the first property sets are written to the debugger output. A Flavour carries both.

#include <span>
#include <string_view>

namespace drvctl {

struct Controller {
    std::string_view hardwareId;  // PCI hardware id prefix, e.g. "PCI\VEN_8086&DEV_2415"
    std::string_view displayName; // what the General page shows, e.g. "INTEL 82801AA"
};

struct Flavour {
    std::span<const Controller> controllers; // searched in this order; the position is the index
    bool trace = false;                      // write the diagnostic lines to the debugger output
};

// The applet's flavour: 11 controllers, silent.
const Flavour& appletFlavour();
// The rack player's flavour: 10 controllers (no 82801DA), diagnostic lines on.
const Flavour& rackFlavour();

// The flavour of the program: defined by the library the program links (drvctl-applet or
// drvctl-rack).
const Flavour& programFlavour();

} // namespace drvctl

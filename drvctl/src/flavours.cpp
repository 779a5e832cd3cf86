// The two controller lists. The rack player was released before the 82801DA was supported and
// its list has never gained it; its indices are therefore shifted after the 82801CA.
#include "drvctl/flavour.h"

namespace drvctl {
namespace {

constexpr Controller kAppletControllers[] = {
    {"PCI\\VEN_8086&DEV_2415", "INTEL 82801AA"},   {"PCI\\VEN_8086&DEV_2425", "INTEL 82801AB"},
    {"PCI\\VEN_8086&DEV_2445", "INTEL 82801BA"},   {"PCI\\VEN_8086&DEV_2485", "INTEL 82801CA"},
    {"PCI\\VEN_8086&DEV_24C5", "INTEL 82801DA"},   {"PCI\\VEN_8086&DEV_7195", "INTEL MX"},
    {"PCI\\VEN_1106&DEV_3058", "VIA 686A/B/8231"}, {"PCI\\VEN_1106&DEV_3059", "VIA 8233"},
    {"PCI\\VEN_1039&DEV_7018", "SiS 7018"},        {"PCI\\VEN_1039&DEV_7012", "SiS 7012"},
    {"PCI\\VEN_10B9&DEV_5451", "ALi 1535/1535+"},
};

constexpr Controller kRackControllers[] = {
    {"PCI\\VEN_8086&DEV_2415", "INTEL 82801AA"}, {"PCI\\VEN_8086&DEV_2425", "INTEL 82801AB"},
    {"PCI\\VEN_8086&DEV_2445", "INTEL 82801BA"}, {"PCI\\VEN_8086&DEV_2485", "INTEL 82801CA"},
    {"PCI\\VEN_8086&DEV_7195", "INTEL MX"},      {"PCI\\VEN_1106&DEV_3058", "VIA 686A/B/8231"},
    {"PCI\\VEN_1106&DEV_3059", "VIA 8233"},      {"PCI\\VEN_1039&DEV_7018", "SiS 7018"},
    {"PCI\\VEN_1039&DEV_7012", "SiS 7012"},      {"PCI\\VEN_10B9&DEV_5451", "ALi 1535/1535+"},
};

const Flavour kApplet{kAppletControllers, false};
const Flavour kRack{kRackControllers, true};

} // namespace

const Flavour& appletFlavour()
{
    return kApplet;
}

const Flavour& rackFlavour()
{
    return kRack;
}

} // namespace drvctl

// fendic: finds which supported PCI audio controller the machine has and records it in the
// registry. It shows nothing and asks nothing; a record it cannot write is reported on standard
// error and in the exit status.

#include <iostream>
#include <string_view>

#include "identify.h"
#include "iovex/pci_space.h"
#include "ostrel/version.h"

// Any other argument is ignored, as it always was: installers start fendic with whatever they like.
int main(int argc, char** argv)
{
    const std::string_view only = argc == 2 ? argv[1] : "";
    if (only == "--help") {
        std::cout << "Usage: fendic\n"
                     "\n"
                     "Finds which supported PCI audio controller the machine has and records it in the\n"
                     "registry (DeviceID and ChipsetType under HKLM\\SOFTWARE\\Ostrel Labs, Inc.).\n"
                     "Exit status: 0 recorded, 1 the record could not be written.\n"
                     "\n"
                     "Options:\n"
                     "  --help     show this text\n"
                     "  --version  show the version\n";
        return 0;
    }
    if (only == "--version") {
        std::cout << "fendic " << ostrel::kSuiteVersion << '\n';
        return 0;
    }
    return fendic::run(iovex::defaultPciRoot(), std::cerr);
}

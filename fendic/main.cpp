// fendic: finds which supported PCI audio controller the machine has and records it in the
// registry. It shows nothing and asks nothing; a record it cannot write is reported on standard
// error and in the exit status.

#include <iostream>

#include "identify.h"
#include "iovex/pci_space.h"

int main()
{
    return fendic::run(iovex::defaultPciRoot(), std::cerr);
}

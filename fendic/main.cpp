// fendic: finds which supported PCI audio controller the machine has and records it in the
// registry. It shows nothing and asks nothing.

#include "identify.h"
#include "iovex/pci_space.h"

int main()
{
    return fendic::run(iovex::defaultPciRoot());
}

// fendic's whole probe over a fixture PCI tree of 40 functions on four buses: loading the probe
// (one listing of the tree) and asking for the nine candidates. The only candidate present is
// the last one asked for, so all nine searches run.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "identify.h"
#include "iovex/probe.h"
#include "pci_tree.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main()
{
    std::string pattern = (fs::temp_directory_path() / "bench-fendic-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path root = pattern;

    std::vector<testsupport::PciFunction> functions;
    for (unsigned i = 0; i < 39; ++i)
        functions.push_back({i / 10, (i % 10) * 3, i % 3, 0x10008086 + (i << 16)});
    functions.push_back({3, 0x1f, 5, 0x545110B9}); // ALi 5451, the last candidate
    testsupport::writePciTree(root, functions);

    constexpr int kRuns = 200;
    std::vector<double> micros;
    bool right = true;
    for (int run = 0; run < kRuns; ++run) {
        auto start = Clock::now();
        auto probe = iovex::loadProbe(root);
        const fendic::Chipset& chipset = fendic::identifyChipset(probe.get());
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        right = right && chipset.pciId == 0x545110B9;
    }
    fs::remove_all(root);
    std::sort(micros.begin(), micros.end());
    std::printf("functions %zu, runs %d, identified %s\n", functions.size(), kRuns, right ? "ALI 5451" : "wrongly");
    std::printf("figure fendic-probe %.1f us\n", micros[micros.size() / 2]);
    return right ? 0 : 1;
}

#pragma once
// Where the programs the companion starts are: the control panel host with the applet it loads,
// and the rack player. Qt-free.

#include <filesystem>

namespace brantel {

struct CompanionPrograms {
    std::filesystem::path controlPanelHost; // cplhost
    std::filesystem::path applet;           // zelmora.cpl, the host's argument
    std::filesystem::path player;           // tumbel
};

// `ownDir`: the folder of the companion's own executable. The programs sit beside it and the
// applet in the build tree's library folder next to it.
CompanionPrograms locatePrograms(const std::filesystem::path& ownDir);

} // namespace brantel

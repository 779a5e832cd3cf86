#pragma once
// Where the programs the companion starts are: the control panel host with the applet it loads,
// and the rack player. Qt-free.

#include <filesystem>

#include "platform/install_layout.h"

namespace brantel {

struct CompanionPrograms {
    std::filesystem::path controlPanelHost; // cplhost
    std::filesystem::path applet;           // zelmora.cpl, the host's argument
    std::filesystem::path player;           // tumbel
};

// The programs sit beside the companion in every layout; the applet is wherever the layout keeps
// it (the build tree's lib folder, the installed suite's library folder, or beside the program).
CompanionPrograms locatePrograms(const platform::InstallLayout& layout);

} // namespace brantel

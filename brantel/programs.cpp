#include "programs.h"

namespace brantel {

CompanionPrograms locatePrograms(const std::filesystem::path& ownDir)
{
    return {
        .controlPanelHost = ownDir / "cplhost",
        .applet = (ownDir / ".." / "lib" / "zelmora.cpl").lexically_normal(),
        .player = ownDir / "tumbel",
    };
}

} // namespace brantel

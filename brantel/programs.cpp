/*
 * Joins fixed file names to the layout's folders; nothing here checks that the files exist.
 */
#include "programs.h"

namespace brantel {

CompanionPrograms locatePrograms(const platform::InstallLayout& layout)
{
    return {
        .controlPanelHost = layout.programDir / "cplhost",
        .applet = layout.appletDir / "zelmora.cpl",
        .player = layout.programDir / "tumbel",
    };
}

} // namespace brantel

#pragma once
// Files named on the player's command line: they join the playlist at start-up as "Add file to
// playlist" adds them. A file that is missing or cannot be played is skipped with a line on
// `errors`; the others still join.

#include <cstdio>
#include <string>
#include <vector>

namespace tumbel {

class CVorlaneView;

// The number of files added.
int addCommandLineFiles(CVorlaneView& view, const std::vector<std::string>& files,
                        std::FILE* errors = stderr);

} // namespace tumbel

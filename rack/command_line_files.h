#pragma once
// Files named on the player's command line: they join the playlist at start-up as "Add file to
// playlist" adds them. A playlist file (*.pla) is read as "Load playlist" reads it, and its
// entries join instead of the file itself, those that cannot be played left out. A file that is
// missing or cannot be played, or a playlist that cannot be read, is skipped with a line on
// `errors`; the others still join. A file:// URL names its file; an http(s) URL is a stream,
// listed without being opened (its length unknown).

#include <cstdio>
#include <string>
#include <vector>

namespace tumbel {

class CVorlaneView;

// Whether `file` is named as a playlist file (its extension is .pla, in any case).
bool isPlaylistFileName(const std::string& file);

// Whether `file` is a URL (file, http or https) rather than a path.
bool isCommandLineUrl(const std::string& file);

// The number of files added (a playlist counts once, when it could be read).
int addCommandLineFiles(CVorlaneView& view, const std::vector<std::string>& files,
                        std::FILE* errors = stderr);

} // namespace tumbel

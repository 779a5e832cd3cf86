#pragma once
// The list kept from one run to the next (list_memory.cpp holds the panel's side).

#include <filesystem>
#include <string>
#include <vector>

#include "playlist_entry.h"

namespace tumbel {

// <system root>/tumbel-list.pla: the remembered entries, in the playlist file's format.
std::filesystem::path rememberedListFile();

// Where entry `index` of `paths` stands in `kept`, the entries that stayed when `paths` was
// loaded (those that cannot be played left out); -1 when it was left out or lies outside.
int indexAfterSkips(const std::vector<std::string>& paths, const std::vector<PlaylistEntry>& kept, int index);

} // namespace tumbel

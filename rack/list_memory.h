#pragma once
// The list kept from one run to the next (list_memory.cpp holds the panel's side).

#include <filesystem>
#include <string>
#include <vector>

#include "playlist_entry.h"

namespace tumbel {

// <system root>/tumbel-list.pla: the remembered entries, in the playlist file's format.
std::filesystem::path rememberedListFile();

} // namespace tumbel

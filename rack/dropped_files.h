#pragma once
// What a drop on the panel adds: the files dropped as they are (the probe decides, as for Add),
// and for each folder the media files inside it and its subfolders, sorted by name level by level.
// A link to a folder is not entered, so a link back up the tree cannot loop. Qt-free; nothing
// throws, a folder that cannot be read adds what could be read.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tumbel {

using MediaFileTest = std::function<bool(const std::filesystem::path&)>;

std::vector<std::string> droppedFiles(const std::vector<std::string>& paths, const MediaFileTest& isMedia);

} // namespace tumbel

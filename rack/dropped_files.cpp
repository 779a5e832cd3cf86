/*
 * Flattens a drop into one list of paths, keeping the order of the dropped items. Items that are
 * not folders pass through without asking isMedia; folders go to addFolder, which calls itself for
 * subfolders and appends to the same vector.
 */
#include "dropped_files.h"

#include <algorithm>
#include <system_error>

namespace tumbel {
namespace {

namespace fs = std::filesystem;

void addFolder(const fs::path& folder, const MediaFileTest& isMedia, std::vector<std::string>& out)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return;
    std::vector<fs::path> names;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        names.push_back(it->path());
    }
    // Directory order is unspecified, so each level is sorted, files and subfolders together: the
    // contents of "b" land between "a.mp3" and "c.mp3".
    std::sort(names.begin(), names.end());
    for (const fs::path& name : names) {
        // This does not follow links, so a link to a folder fails the directory test and is then
        // dropped as no regular file.
        const fs::file_status own = fs::symlink_status(name, error);
        if (error)
            continue;
        if (fs::is_directory(own)) {
            addFolder(name, isMedia, out);
            continue;
        }
        // A link counts as what it leads to, except a folder (see above).
        const fs::file_status target = fs::is_symlink(own) ? fs::status(name, error) : own;
        if (!error && fs::is_regular_file(target) && isMedia(name))
            out.push_back(name.string());
    }
}

} // namespace

std::vector<std::string> droppedFiles(const std::vector<std::string>& paths, const MediaFileTest& isMedia)
{
    std::vector<std::string> out;
    for (const std::string& path : paths) {
        std::error_code error;
        // A folder dropped as a link is entered: the user chose it.
        if (fs::is_directory(fs::status(path, error)))
            addFolder(path, isMedia, out);
        else
            out.push_back(path);
    }
    return out;
}

} // namespace tumbel

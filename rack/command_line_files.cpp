#include "command_line_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <QFile>
#include <QUrl>

#include "entry_tags.h"
#include "platform/media.h"
#include "playlist_file.h"
#include "vorlane_view.h"

namespace tumbel {

bool isPlaylistFileName(const std::string& file)
{
    const std::string extension = std::filesystem::path(file).extension().string();
    return extension.size() == 4 &&
           std::equal(extension.begin(), extension.end(), ".pla",
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

bool isCommandLineUrl(const std::string& file)
{
    return file.starts_with("file://") || platform::isStreamLocation(file);
}

int addCommandLineFiles(CVorlaneView& view, const std::vector<std::string>& given, std::FILE* errors)
{
    int added = 0;
    for (std::string file : given) {
        // A launcher hands files over as file:// URLs; streams stay URLs and are not probed.
        if (platform::isStreamLocation(file)) {
            if (view.addListedFile(file))
                ++added;
            continue;
        }
        if (file.starts_with("file://")) {
            const QUrl url(QString::fromStdString(file));
            if (url.isLocalFile())
                file = QFile::encodeName(url.toLocalFile()).toStdString();
        }
        if (isPlaylistFileName(file)) {
            std::vector<std::string> paths;
            if (const std::error_code error = pla::readFile(file, paths)) {
                std::fprintf(errors, "tumbel: %s: cannot read the playlist: %s\n", file.c_str(),
                             error.message().c_str());
                continue;
            }
            view.playback().extend(paths);
            ++added;
            continue;
        }
        std::error_code error;
        // The probe would only say "length 0"; the user learns more from the reason. A name that
        // is there but no regular file (a folder, a FIFO, a device) is something that cannot be
        // played, and is not even opened.
        const std::filesystem::file_status status = std::filesystem::status(file, error);
        if (!std::filesystem::exists(status)) {
            std::fprintf(errors, "tumbel: %s: %s\n", file.c_str(),
                         error ? error.message().c_str() : "no such file");
            continue;
        }
        const std::filesystem::path absolute = std::filesystem::absolute(file, error);
        if (std::filesystem::is_regular_file(status) && !error && view.addListedFile(absolute.string()))
            ++added;
        else
            std::fprintf(errors, "tumbel: %s: cannot be played\n", file.c_str());
    }
    return added;
}

} // namespace tumbel

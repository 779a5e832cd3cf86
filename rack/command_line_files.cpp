#include "command_line_files.h"

#include <filesystem>
#include <system_error>

#include "vorlane_view.h"

namespace tumbel {

int addCommandLineFiles(CVorlaneView& view, const std::vector<std::string>& files, std::FILE* errors)
{
    int added = 0;
    for (const std::string& file : files) {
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

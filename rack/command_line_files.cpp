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
        // The probe would only say "length 0"; the user learns more from the reason.
        if (!std::filesystem::is_regular_file(file, error)) {
            std::fprintf(errors, "tumbel: %s: %s\n", file.c_str(),
                         error ? error.message().c_str() : "no such file");
            continue;
        }
        if (view.AddListedFile(std::filesystem::absolute(file, error).string()))
            ++added;
        else
            std::fprintf(errors, "tumbel: %s: cannot be played\n", file.c_str());
    }
    return added;
}

} // namespace tumbel

#include "test_sound.h"

#include <dlfcn.h>

#include "platform/system.h"

std::filesystem::path loadedFromDirectory()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&loadedFromDirectory), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code error;
    const auto path = std::filesystem::canonical(info.dli_fname, error);
    return error ? std::filesystem::path() : path.parent_path();
}

std::vector<std::filesystem::path> testSoundSearchDirs()
{
    return testSoundSearchDirs(loadedFromDirectory(), platform::installLayout());
}

std::vector<std::filesystem::path> testSoundSearchDirs(const std::filesystem::path& own,
                                                       const platform::InstallLayout& layout)
{
    std::vector<std::filesystem::path> dirs;
    if (!own.empty())
        dirs.push_back(own);
    const auto root = platform::systemRoot();
    dirs.push_back(root);
    dirs.push_back(root / "system32");
    // Installed, the sound is data apart from the applet's library; the places above still come
    // first, so a sound the user put in the system folders keeps taking its place.
    if (layout.kind == platform::LayoutKind::Installed)
        dirs.push_back(layout.soundDir);
    return dirs;
}

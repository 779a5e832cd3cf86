// DirectX presence from Wine's builtin libraries: a component counts as present when its library
// file is in one of Wine's library folders.

#include <glob.h>

#include <array>

#include "platform/directx.h"

namespace platform::directx {
namespace {

using Flag = bool DirectXComponents::*;

// Wine builds PE libraries into <prefix>/wine/<arch>-windows; releases before 6.0 kept
// ELF builtins named <name>.dll.so in <prefix>/wine.
const char* const kWineFolders[] = {
    "/usr/lib/*-linux-gnu/wine/*-windows",
    "/usr/lib/wine/*-windows",
    "/usr/lib64/wine/*-windows",
    "/usr/lib32/wine/*-windows",
    "/usr/local/lib/wine/*-windows",
    "/usr/local/lib64/wine/*-windows",
    "/opt/wine*/lib*/wine/*-windows",
    "/usr/lib/*-linux-gnu/wine",
    "/usr/lib/wine",
    "/usr/lib64/wine",
    "/usr/lib32/wine",
    "/opt/wine*/lib*/wine",
};

struct WineLibrary {
    const char* file;
    std::array<Flag, 9> flags; // unused slots are nullptr
};

// Wine's ddraw implements every DirectDraw interface up to IDirectDraw7 and its surfaces.
const WineLibrary kWineLibraries[] = {
    {"ddraw.dll",
     {&DirectXComponents::ddrawLibrary, &DirectXComponents::ddrawObject, &DirectXComponents::ddraw2,
      &DirectXComponents::cooperativeLevel, &DirectXComponents::primarySurface, &DirectXComponents::surface3,
      &DirectXComponents::surface4, &DirectXComponents::ddraw7}},
    {"dinput.dll", {&DirectXComponents::dinputLibrary, &DirectXComponents::dinputCreate}},
    {"dmusic.dll", {&DirectXComponents::directMusic}},
    {"d3d8.dll", {&DirectXComponents::d3d8}},
};

std::vector<std::filesystem::path> expand(const std::string& pattern)
{
    std::vector<std::filesystem::path> folders;
    glob_t matches{};
    if (::glob(pattern.c_str(), GLOB_ONLYDIR | GLOB_NOSORT, nullptr, &matches) == 0)
        for (std::size_t i = 0; i < matches.gl_pathc; ++i)
            folders.emplace_back(matches.gl_pathv[i]);
    ::globfree(&matches);
    return folders;
}

bool hasLibrary(const std::filesystem::path& folder, const std::string& file)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(folder / file, ec) ||
           std::filesystem::is_regular_file(folder / (file + ".so"), ec);
}

} // namespace

WineDirectXPresence::WineDirectXPresence(std::vector<std::string> folders) : folders_(std::move(folders)) {}

std::vector<std::string> WineDirectXPresence::wineLibraryFolders()
{
    return {std::begin(kWineFolders), std::end(kWineFolders)};
}

DirectXComponents WineDirectXPresence::components() const
{
    DirectXComponents components;
    for (const std::string& pattern : folders_)
        for (const auto& folder : expand(pattern))
            for (const WineLibrary& library : kWineLibraries)
                if (hasLibrary(folder, library.file))
                    for (Flag flag : library.flags)
                        if (flag)
                            components.*flag = true;
    return components;
}

} // namespace platform::directx

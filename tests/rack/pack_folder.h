#pragma once
// A program folder inside the test's sandbox, filled with built packs under the names a case
// needs.

#include <filesystem>
#include <string>

#include "sandbox.h"

namespace testsupport {

inline std::filesystem::path programFolder()
{
    const std::filesystem::path dir = sandbox().base / "program";
    std::filesystem::create_directories(dir);
    return dir;
}

// Copies the module `built` into `dir` as `name`.
inline void placePack(const std::filesystem::path& built, const std::filesystem::path& dir,
                      const std::string& name)
{
    std::filesystem::copy_file(built, dir / name, std::filesystem::copy_options::overwrite_existing);
}

} // namespace testsupport

/*
 * Writes files for the tests, making their folders on the way, and supplies one INF text that the
 * scan takes for the driver's and one that it does not.
 */
#pragma once
// Small INF folders for the removal tests.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Binary mode puts \r\n and zero bytes on disk unchanged; an existing file is replaced.
inline void writeFile(const std::filesystem::path& file, std::string_view text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline constexpr std::string_view kDriverInf = "[Manufacturer]\r\n%Mfg%=Ostrel\r\n[Ostrel]\r\n"
                                               "%Desc%=Install,PCI\\VEN_8086&DEV_2415\r\n";
inline constexpr std::string_view kOtherInf = "[Manufacturer]\r\n%Mfg%=Acme\r\n[Acme]\r\n"
                                              "%Desc%=Install,PCI\\VEN_1274&DEV_1371\r\n";

} // namespace testsupport

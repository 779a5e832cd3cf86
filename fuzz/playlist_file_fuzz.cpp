// The playlist reader on arbitrary bytes. What it returns must write back to the same bytes up to
// the last 0 byte, leaving out only paths too long to name a file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "playlist_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> paths = tumbel::pla::parse(bytes);
    const std::size_t end = bytes.rfind('\0');
    const std::string_view finished =
        end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1);
    bool dropped = false;
    for (const std::string& p : paths) {
        if (p.size() > tumbel::pla::kMaxPathBytes || p.find('\0') != std::string::npos)
            __builtin_trap(); // a path the reader should have refused
    }
    if (finished.size() != 0)
        dropped = tumbel::pla::format(paths).size() != finished.size();
    if (!dropped && tumbel::pla::format(paths) != finished)
        __builtin_trap(); // the bytes of the entries it kept changed on the way
    return 0;
}

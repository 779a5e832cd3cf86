// The RIFF reader walking a wave file the way the test-sound player does: the form, "fmt " inside
// it into a fixed area, then "data", reading to its stated end.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/riff.h"

namespace {

std::filesystem::path scratchFile()
{
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("ostrel-riff-fuzz-" + std::to_string(::getpid()) + ".wav");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform::riff;
    const auto path = scratchFile();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    auto file = File::open(path);
    if (file) {
        ChunkInfo wave, fmt, chunk;
        ChunkInfo wantWave;
        wantWave.formType = fourcc("WAVE");
        if (file->descend(wave, wantWave, Find::Riff)) {
            ChunkInfo wantFmt;
            wantFmt.id = fourcc("fmt ");
            if (file->descend(fmt, wantFmt, Find::Chunk, &wave)) {
                std::array<std::byte, 40> format{};
                (void)file->read(format);
                file->ascend(fmt);
            }
            ChunkInfo wantData;
            wantData.id = fourcc("data");
            if (file->descend(chunk, wantData, Find::Chunk, &wave)) {
                std::array<std::byte, 4096> buffer{};
                std::uint64_t left = chunk.size;
                while (left > 0) {
                    std::size_t got =
                        file->read(std::span(buffer).first(std::min<std::uint64_t>(left, buffer.size())));
                    if (got == 0)
                        break;
                    left -= got;
                }
            }
        }
    }
    std::filesystem::remove(path);
    return 0;
}

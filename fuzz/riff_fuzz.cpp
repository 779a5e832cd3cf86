// The RIFF reader walking a wave file the way the test-sound player does: the form, "fmt " inside
// it into a fixed area, then "data", reading to its stated end. The bytes are read from memory:
// the reader's chunk logic is the same as over a file, without a file-system round trip per input.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/riff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform::riff;
    auto file = File::fromMemory(std::span(reinterpret_cast<const std::byte*>(data), size));
    ChunkInfo wave, fmt, chunk;
    ChunkInfo wantWave;
    wantWave.formType = fourcc("WAVE");
    if (!file->descend(wave, wantWave, Find::Riff))
        return 0;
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
            const std::size_t got =
                file->read(std::span(buffer).first(std::min<std::uint64_t>(left, buffer.size())));
            if (got == 0)
                break;
            if (got > buffer.size() || file->position() > file->fileSize())
                __builtin_trap(); // delivered more than asked, or read past the end of the bytes
            left -= got;
        }
    }
    return 0;
}

#pragma once
// Reading back what the recorder saved, through the platform's own RIFF reader, so a header
// whose sizes disagree with its data shows up as a failure to find or to read the chunks.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/riff.h"
#include "platform/waverec.h"

namespace waverectest {

struct SavedWave {
    platform::WaveRecFormat format;
    std::uint16_t formatTag = 0;
    std::uint32_t riffSize = 0;
    std::vector<std::byte> data;
    std::uint64_t fileSize = 0;
};

inline std::uint32_t le(const std::byte* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint32_t(p[i]) << (8 * i);
    return v;
}

// Fails the test (and returns false) when the file is not a RIFF/WAVE with a 16-byte "fmt " and
// a "data" chunk that fits in it.
inline bool readSavedWave(const std::filesystem::path& path, SavedWave& out)
{
    using namespace platform::riff;
    auto file = File::open(path);
    if (!file) {
        ADD_FAILURE() << "cannot open " << path;
        return false;
    }
    ChunkInfo riff, fmt, data, wanted;
    wanted.formType = fourcc("WAVE");
    if (!file->descend(riff, wanted, Find::Riff)) {
        ADD_FAILURE() << "no RIFF WAVE";
        return false;
    }
    wanted.id = fourcc("fmt ");
    std::byte f[16];
    if (!file->descend(fmt, wanted, Find::Chunk, &riff) || fmt.size != 16 || file->read(f) != 16) {
        ADD_FAILURE() << "no 16-byte fmt chunk";
        return false;
    }
    file->ascend(fmt);
    wanted.id = fourcc("data");
    if (!file->descend(data, wanted, Find::Chunk, &riff) || data.dataEnd() > file->fileSize()) {
        ADD_FAILURE() << "no data chunk within the file";
        return false;
    }
    out.formatTag = std::uint16_t(le(f, 2));
    out.format.channels = std::uint16_t(le(f + 2, 2));
    out.format.samplesPerSec = le(f + 4, 4);
    out.format.avgBytesPerSec = le(f + 8, 4);
    out.format.blockAlign = std::uint16_t(le(f + 12, 2));
    out.format.bitsPerSample = std::uint16_t(le(f + 14, 2));
    out.riffSize = riff.size;
    out.fileSize = file->fileSize();
    out.data.resize(data.size);
    if (file->read(out.data) != data.size) {
        ADD_FAILURE() << "short data chunk";
        return false;
    }
    return true;
}

} // namespace waverectest

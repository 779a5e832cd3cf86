#include "media_wave_length.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/riff.h"

namespace platform::media_detail {
namespace {

using riff::ChunkInfo;
using riff::Find;
using riff::fourcc;

constexpr std::uint16_t kTagPcm = 0x0001;
constexpr std::uint16_t kTagFloat = 0x0003;
constexpr std::uint16_t kTagExtensible = 0xFFFE;

std::uint16_t u16At(const std::array<std::byte, 16>& b, std::size_t at)
{
    return std::uint16_t(std::to_integer<unsigned>(b[at]) | std::to_integer<unsigned>(b[at + 1]) << 8);
}

std::uint32_t u32At(const std::array<std::byte, 16>& b, std::size_t at)
{
    return std::uint32_t(u16At(b, at)) | std::uint32_t(u16At(b, at + 2)) << 16;
}

} // namespace

std::optional<double> pcmWaveSeconds(const std::filesystem::path& path)
{
    auto file = riff::File::open(path);
    if (!file)
        return std::nullopt;
    ChunkInfo wave, format, data;
    ChunkInfo wanted;
    wanted.formType = fourcc("WAVE");
    if (!file->descend(wave, wanted, Find::Riff))
        return std::nullopt;
    wanted.id = fourcc("fmt ");
    std::array<std::byte, 16> record{};
    if (!file->descend(format, wanted, Find::Chunk, &wave) || format.size < record.size() ||
        file->read(record) != record.size())
        return std::nullopt;
    const std::uint16_t tag = u16At(record, 0);
    const std::uint32_t rate = u32At(record, 4);
    const std::uint16_t blockAlign = u16At(record, 12);
    if ((tag != kTagPcm && tag != kTagFloat && tag != kTagExtensible) || rate == 0 || blockAlign == 0)
        return std::nullopt;
    // Only a data chunk after the format counts: the decoder reads the file front to back and
    // plays nothing of one that comes first, so that file has no length.
    if (!file->ascend(format))
        return std::nullopt;
    wanted.id = fourcc("data");
    if (!file->descend(data, wanted, Find::Chunk, &wave))
        return std::nullopt;
    // A file cut short plays only what it holds.
    const std::uint64_t held = file->fileSize() > data.dataOffset ? file->fileSize() - data.dataOffset : 0;
    const std::uint64_t frames = std::min<std::uint64_t>(data.size, held) / blockAlign;
    return double(frames) / double(rate);
}

} // namespace platform::media_detail

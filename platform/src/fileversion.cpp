/*
 * Reads the file version from a Windows executable by parsing its bytes, without any Windows call.
 * The path runs from the headers to the section table, through the three levels of the resource
 * directory to the version resource, and ends at the fixed record in it. Each stage returns
 * nullopt when something is missing or out of bounds, and the next stage runs only on success. The
 * last functions turn a version into dotted text and back.
 */
#include "platform/fileversion.h"
#include "platform/outside_file.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// A window on bytes that answers every read with nullopt when it would leave the window, so the
// parser below never has to trust a value it read.
class Bytes {
public:
    explicit Bytes(std::span<const std::byte> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }

    std::optional<std::uint16_t> u16(std::size_t offset) const
    {
        if (!fits(offset, 2))
            return std::nullopt;
        return static_cast<std::uint16_t>(byte(offset) | byte(offset + 1) << 8);
    }

    std::optional<std::uint32_t> u32(std::size_t offset) const
    {
        if (!fits(offset, 4))
            return std::nullopt;
        return static_cast<std::uint32_t>(byte(offset)) | static_cast<std::uint32_t>(byte(offset + 1)) << 8 |
               static_cast<std::uint32_t>(byte(offset + 2)) << 16 |
               static_cast<std::uint32_t>(byte(offset + 3)) << 24;
    }

    // The new window views the same bytes and counts offsets from its own start, so a structure
    // inside it cannot read into its neighbours.
    std::optional<Bytes> sub(std::size_t offset, std::size_t length) const
    {
        if (!fits(offset, length))
            return std::nullopt;
        return Bytes(bytes_.subspan(offset, length));
    }

    bool fits(std::size_t offset, std::size_t length) const
    {
        // Subtracts instead of adding offset and length, since a huge sum could wrap and pass.
        // With 10 bytes, offset 8 and length 4, the test is 4 <= 2 and fails.
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }

private:
    // Does no check of its own; callers must have asked fits first.
    unsigned byte(std::size_t offset) const { return std::to_integer<unsigned>(bytes_[offset]); }

    std::span<const std::byte> bytes_;
};

constexpr std::uint16_t kDosMagic = 0x5A4D;        // "MZ"
constexpr std::uint32_t kPeSignature = 0x00004550; // "PE\0\0"
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::size_t kDosLfanewOffset = 0x3C;
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kRtVersion = 16;
// Set in a directory entry's target when it leads to another directory, clear when it leads to a
// data entry.
constexpr std::uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr std::size_t kResourceDirectorySize = 16;
constexpr std::size_t kResourceEntrySize = 8;
constexpr std::size_t kResourceDataEntrySize = 16;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BDu;
constexpr std::size_t kFixedInfoSize = 52;
constexpr std::u16string_view kVersionInfoKey = u"VS_VERSION_INFO";

// Where a section lies in memory and in the file, which is what bytesAtRva needs to turn one
// address into the other.
struct Section {
    std::uint32_t virtualAddress = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
};

struct Image {
    std::vector<Section> sections;
    std::uint32_t resourceRva = 0;
    std::uint32_t resourceSize = 0;
};

std::optional<Image> readHeaders(const Bytes& file)
{
    // An empty optional never equals a value, so a file too short for the field fails the same
    // test as a wrong magic.
    if (file.u16(0) != kDosMagic)
        return std::nullopt;
    auto peOffset = file.u32(kDosLfanewOffset);
    if (!peOffset || file.u32(*peOffset) != kPeSignature)
        return std::nullopt;
    const std::size_t coff = std::size_t{*peOffset} + 4;
    auto sectionCount = file.u16(coff + 2);
    auto optionalSize = file.u16(coff + 16);
    if (!sectionCount || !optionalSize)
        return std::nullopt;

    const std::size_t optional = coff + kCoffHeaderSize;
    // Reads of the optional header stay within its declared size, so a header too short for the
    // directories is refused even if the file goes on.
    auto optionalHeader = file.sub(optional, *optionalSize);
    if (!optionalHeader)
        return std::nullopt;
    // The data directories follow the fixed fields, whose length depends on 32 or 64 bits.
    std::size_t countOffset = 0;
    switch (optionalHeader->u16(0).value_or(0)) {
    case kPe32Magic:
        countOffset = 92;
        break;
    case kPe32PlusMagic:
        countOffset = 108;
        break;
    default:
        return std::nullopt;
    }
    auto directoryCount = optionalHeader->u32(countOffset);
    // The resource directory has index 2, so at least three directories must be declared.
    if (!directoryCount || *directoryCount <= kResourceDirectoryIndex)
        return std::nullopt;
    // Skips the count itself and two entries of 8 bytes: 92 + 4 + 16 = 112 for the 32-bit form,
    // 108 + 4 + 16 = 128 for the 64-bit form.
    const std::size_t resourceEntry = countOffset + 4 + kResourceDirectoryIndex * 8;
    Image image;
    auto rva = optionalHeader->u32(resourceEntry);
    auto size = optionalHeader->u32(resourceEntry + 4);
    if (!rva || !size || *rva == 0 || *size == 0)
        return std::nullopt;
    image.resourceRva = *rva;
    image.resourceSize = *size;

    // The section table starts where the declared optional header ends, not after a fixed size.
    const std::size_t table = optional + *optionalSize;
    auto sectionTable = file.sub(table, std::size_t{*sectionCount} * kSectionHeaderSize);
    if (!sectionTable)
        return std::nullopt;
    for (std::size_t i = 0; i < *sectionCount; ++i) {
        const std::size_t at = i * kSectionHeaderSize;
        Section section;
        // These reads can be dereferenced directly because the window above covers all the section
        // headers.
        section.virtualSize = *sectionTable->u32(at + 8);
        section.virtualAddress = *sectionTable->u32(at + 12);
        section.rawSize = *sectionTable->u32(at + 16);
        section.rawOffset = *sectionTable->u32(at + 20);
        image.sections.push_back(section);
    }
    return image;
}

// The file bytes backing `rva` up to the end of its section's data in the file (a virtual size
// beyond the raw data is zero fill, which no resource may rely on).
std::optional<Bytes> bytesAtRva(const Bytes& file, const Image& image, std::uint32_t rva)
{
    for (const Section& section : image.sections) {
        // Held in 64 bits so that start plus size cannot wrap for a section near the top of the
        // 32-bit range.
        const std::uint64_t start = section.virtualAddress;
        // A virtual size of zero means the raw size alone counts. Example: address 0x3000, virtual
        // size 0x500, raw size 0x600 and raw offset 0x1200 put rva 0x3100 at file offset 0x1300,
        // with 0x400 bytes left.
        const std::uint64_t backed =
            std::min(section.rawSize, section.virtualSize ? section.virtualSize : section.rawSize);
        if (rva < start || rva >= start + backed)
            continue;
        const std::uint64_t offset = rva - start;
        const std::uint64_t fileOffset = std::uint64_t{section.rawOffset} + offset;
        if (fileOffset > file.size())
            return std::nullopt;
        // Also cut at the end of the file, so a truncated file yields a shorter window rather than
        // a failure.
        const std::uint64_t length = std::min<std::uint64_t>(backed - offset, file.size() - fileOffset);
        return file.sub(static_cast<std::size_t>(fileOffset), static_cast<std::size_t>(length));
    }
    return std::nullopt;
}

struct DirectoryEntry {
    std::uint32_t id = 0;
    std::uint32_t target = 0; // offset in the resource area, with kSubdirectoryFlag for a directory
};

// The entries of the resource directory at `offset`: named entries first, then those with ids.
std::optional<std::vector<DirectoryEntry>> readDirectory(const Bytes& area, std::uint32_t offset)
{
    auto named = area.u16(std::size_t{offset} + 12);
    auto withId = area.u16(std::size_t{offset} + 14);
    if (!named || !withId)
        return std::nullopt;
    const std::size_t count = std::size_t{*named} + *withId;
    // Checked before the vector is filled, so the counts cannot ask for more entries than the area
    // has bytes for.
    auto entries = area.sub(std::size_t{offset} + kResourceDirectorySize, count * kResourceEntrySize);
    if (!entries)
        return std::nullopt;
    std::vector<DirectoryEntry> result;
    for (std::size_t i = 0; i < count; ++i)
        result.push_back({*entries->u32(i * kResourceEntrySize), *entries->u32(i * kResourceEntrySize + 4)});
    return result;
}

// Strips the flag from the target: 0x80000018 becomes offset 0x18. An entry that leads to data
// gives nullopt.
std::optional<std::uint32_t> subdirectory(const DirectoryEntry& entry)
{
    if (!(entry.target & kSubdirectoryFlag))
        return std::nullopt;
    return entry.target & ~kSubdirectoryFlag;
}

// Type RT_VERSION, then its first name, then that name's first language: the data entry.
std::optional<Bytes> versionResource(const Bytes& file, const Image& image)
{
    auto resources = bytesAtRva(file, image, image.resourceRva);
    if (!resources)
        return std::nullopt;
    // Directory offsets count from the start of this area. The length is clamped to what exists,
    // so value() has something to return.
    const Bytes area =
        resources->sub(0, std::min<std::size_t>(resources->size(), image.resourceSize)).value();

    auto types = readDirectory(area, 0);
    if (!types)
        return std::nullopt;
    std::optional<std::uint32_t> names;
    for (const DirectoryEntry& entry : *types)
        if (entry.id == kRtVersion) {
            // If this entry is not a directory, names stays empty and the search ends below.
            names = subdirectory(entry);
            break;
        }
    if (!names)
        return std::nullopt;
    auto nameEntries = readDirectory(area, *names);
    if (!nameEntries || nameEntries->empty())
        return std::nullopt;
    auto languages = subdirectory(nameEntries->front());
    if (!languages)
        return std::nullopt;
    auto languageEntries = readDirectory(area, *languages);
    // The third level must lead to data, so an entry that is yet another directory is refused.
    if (!languageEntries || languageEntries->empty() || subdirectory(languageEntries->front()))
        return std::nullopt;

    auto dataEntry = area.sub(languageEntries->front().target, kResourceDataEntrySize);
    if (!dataEntry)
        return std::nullopt;
    // Unlike the offsets in the directory, this is an address in the loaded image, so it goes
    // through the section lookup again.
    const std::uint32_t dataRva = *dataEntry->u32(0);
    const std::uint32_t dataSize = *dataEntry->u32(4);
    auto data = bytesAtRva(file, image, dataRva);
    if (!data)
        return std::nullopt;
    // Gives nullopt when the declared size runs past the bytes that back it.
    return data->sub(0, dataSize);
}

// VS_VERSIONINFO: length, value length, type, the key "VS_VERSION_INFO", padding to 32 bits,
// then the fixed record as its value.
std::optional<FileVersion> fixedFileVersion(const Bytes& resource)
{
    auto length = resource.u16(0);
    auto valueLength = resource.u16(2);
    if (!length || !valueLength || *length > resource.size() || *valueLength < kFixedInfoSize)
        return std::nullopt;
    const Bytes block = *resource.sub(0, *length);
    // The key starts after three 16-bit fields: length, value length and type.
    std::size_t at = 6;
    for (char16_t expected : kVersionInfoKey) {
        // Running off the block gives nullopt, which differs from the expected character and so
        // ends the parse.
        if (block.u16(at) != expected)
            return std::nullopt;
        at += 2;
    }
    if (block.u16(at) != 0)
        return std::nullopt;
    // Skips the terminator and rounds up to a multiple of four, counted from the start of the
    // block. The key has 15 characters, so at is 6 + 30 = 36 here and becomes 41 rounded down to
    // 40.
    at = (at + 2 + 3) & ~std::size_t{3};
    auto fixed = block.sub(at, kFixedInfoSize);
    if (!fixed || fixed->u32(0) != kFixedInfoSignature)
        return std::nullopt;
    // The two halves of the file version; the signature has confirmed that the record really
    // starts here.
    return FileVersion{*fixed->u32(8), *fixed->u32(12)};
}

} // namespace

std::optional<FileVersion> parseFileVersion(std::span<const std::byte> bytes)
{
    const Bytes file(bytes);
    auto image = readHeaders(file);
    if (!image)
        return std::nullopt;
    auto resource = versionResource(file, *image);
    if (!resource)
        return std::nullopt;
    return fixedFileVersion(*resource);
}

std::optional<FileVersion> readFileVersion(const std::filesystem::path& file)
{
    // Checked on what is opened, not on the name: a FIFO swapped in must not block the read.
    std::string bytes;
    // A result that tests true means the read failed, and the size limit is enforced there.
    if (readRegularFile(file, kMaxVersionedFileSize, bytes))
        return std::nullopt;
    return parseFileVersion(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

std::string formatFileVersion(const FileVersion& version)
{
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%d.%d.%d.%d", static_cast<int>(version.ms >> 16),
                  static_cast<int>(version.ms & 0xFFFF), static_cast<int>(version.ls >> 16),
                  static_cast<int>(version.ls & 0xFFFF));
    return text.data();
}

// The reverse of formatFileVersion: exactly four decimal parts with single dots between them.
// Spaces, signs, missing parts and trailing text give nullopt.
std::optional<FileVersion> parseVersionText(std::string_view text)
{
    std::array<std::uint32_t, 4> parts{};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            if (at == end || *at != '.')
                return std::nullopt;
            ++at;
        }
        if (at == end || *at < '0' || *at > '9')
            return std::nullopt;
        auto [next, error] = std::from_chars(at, end, parts[i]);
        // Catches both a number too big for 32 bits and one above 65535, which would spill into
        // the neighbouring part when packed below.
        if (error != std::errc() || parts[i] > 0xFFFF)
            return std::nullopt;
        at = next;
    }
    if (at != end)
        return std::nullopt;
    return FileVersion{parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]};
}

} // namespace platform

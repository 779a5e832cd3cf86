/*
 * Builds, in memory, a 32-bit PE image that holds nothing but a version resource, and installs
 * such bytes as a file. The data goes from VersionImage through versionInfo(), which lays out a
 * tree of blocks, and resourceSection(), which wraps it in the resource directories, to
 * buildVersionImage(), which puts the headers in front. The order matters: the headers state the
 * size of the resources, so those are made first, and the checksum covers the finished image, so
 * it is written last. installFile() leaves a file alone that already holds the same bytes.
 */
#include "platform/pe_writer.h"

#include <fstream>
#include <string_view>

#include "platform/safe_file.h"

namespace platform {
namespace {

// Layout of the image: headers in the first file-aligned block, the one ".rsrc" section after.
constexpr std::uint32_t kFileAlignment = 0x200;
// Sections start on this boundary in memory but on kFileAlignment in the file, so the same data
// has the address 0x1000 and the file offset 0x200.
constexpr std::uint32_t kSectionAlignment = 0x1000;
// Directly behind the 64-byte DOS header.
constexpr std::uint32_t kPeOffset = 0x40;
constexpr std::uint32_t kCoffOffset = kPeOffset + 4;
constexpr std::uint32_t kOptionalOffset = kCoffOffset + 20;
// 96 bytes of fields and 16 directories of 8 bytes each: 96 + 128 = 224.
constexpr std::uint16_t kOptionalSize = 224; // PE32 fields plus 16 data directories
// 0x40 + 4 + 20 + 64 = 0x98. It must stay even, because imageChecksum() skips the field as two
// whole 16-bit words.
constexpr std::uint32_t kChecksumOffset = kOptionalOffset + 64;
constexpr std::uint32_t kResourceRva = kSectionAlignment;
constexpr std::uint32_t kResourceFileOffset = kFileAlignment;
constexpr std::uint32_t kImageBase = 0x10000;

constexpr std::uint16_t kMachineI386 = 0x14C;
// Executable image, line numbers and local symbols stripped, 32-bit machine.
constexpr std::uint16_t kImageCharacteristics = 0x010E;
constexpr std::uint16_t kSubsystemNative = 1;
constexpr std::uint32_t kSectionInitializedReadable = 0x40000040;

constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BDu;
constexpr std::uint32_t kFixedInfoStructVersion = 0x00010000;
constexpr std::uint32_t kFileFlagsMask = 0x3F;
constexpr std::uint32_t kFileOsNtWindows32 = 0x00040004;
constexpr std::uint32_t kFileTypeDriver = 3;
constexpr std::uint32_t kFileSubtypeSoundDriver = 9;
constexpr std::uint16_t kLanguageUsEnglish = 0x0409;
constexpr std::uint16_t kCodePageUnicode = 0x04B0;
constexpr std::uint32_t kRtVersion = 16;
// Set in a directory entry, it says that the offset leads to another directory and not to a data
// entry.
constexpr std::uint32_t kSubdirectoryFlag = 0x80000000u;

// A byte buffer that writes numbers low byte first. The put functions overwrite bytes already
// there, for fields whose value is known only later, and do not grow the buffer.
class Writer {
public:
    std::vector<std::byte> bytes;

    std::size_t size() const { return bytes.size(); }
    void u8(std::uint8_t v) { bytes.push_back(std::byte{v}); }
    void u16(std::uint16_t v)
    {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v)
    {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void append(const std::vector<std::byte>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
    void padTo(std::size_t alignment)
    {
        // Counts from the start of this buffer, so a nested piece is aligned in the whole only if
        // it is itself appended at an aligned place.
        while (bytes.size() % alignment)
            u8(0);
    }
    void put16(std::size_t at, std::uint16_t v)
    {
        bytes[at] = std::byte(v & 0xFF);
        bytes[at + 1] = std::byte(v >> 8);
    }
    void put32(std::size_t at, std::uint32_t v)
    {
        put16(at, static_cast<std::uint16_t>(v));
        put16(at + 2, static_cast<std::uint16_t>(v >> 16));
    }
};

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD rather than failing the image.
std::u16string toUtf16(std::string_view text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length of the sequence; 0 marks a byte that
        // cannot start one, such as a stray continuation byte.
        const std::size_t length = lead < 0x80         ? 1
                                   : (lead >> 5) == 6  ? 2
                                   : (lead >> 4) == 14 ? 3
                                   : (lead >> 3) == 30 ? 4
                                                       : 0;
        char32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        // Tested before the loop so that a sequence cut off by the end of the text is not read
        // past it.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        // Surrogate values are not characters of their own. Only one byte is skipped, so decoding
        // picks up again at once: C3 41 gives U+FFFD and then "A".
        if (!valid || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // Above U+FFFF a character takes a surrogate pair: U+1F600 leaves 0xF600, which splits
            // into 0x3D and 0x200 and gives D83D DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

// One node of the version resource: length, value length, type (0 binary, 1 text), the key,
// padding to 32 bits, the value, then the children, each starting on a 32-bit boundary.
struct VersionBlock {
    std::u16string key;
    std::vector<std::byte> value;
    std::uint16_t valueLength = 0; // bytes for binary values, characters for text
    std::uint16_t type = 1;
    std::vector<VersionBlock> children;
};

std::vector<std::byte> serialize(const VersionBlock& block)
{
    Writer out;
    out.u16(0); // length, filled in below
    out.u16(block.valueLength);
    out.u16(block.type);
    for (char16_t c : block.key)
        out.u16(c);
    out.u16(0);
    // Length, value length and type take 6 bytes. For the key "Translation" that is 6 + 22 + 2 =
    // 30, padded to 32, and its 4-byte value ends the block at 36.
    out.padTo(4);
    out.append(block.value);
    for (const VersionBlock& child : block.children) {
        // The padding goes before a child, not after it, so it counts in the parent's length but
        // not in the child's. It also makes the child's own padding, counted from its start, hold
        // in the parent.
        out.padTo(4);
        out.append(serialize(child));
    }
    // Known only once the children are in. The field has 16 bits, so a block with all its children
    // must stay below 64 KiB.
    out.put16(0, static_cast<std::uint16_t>(out.size()));
    return out.bytes;
}

VersionBlock textBlock(const std::string& key, const std::string& value)
{
    Writer text;
    const std::u16string wide = toUtf16(value);
    for (char16_t c : wide)
        text.u16(c);
    text.u16(0);
    // The count is in UTF-16 units with the closing zero: "abc" has a value length of 4 but 8
    // bytes of data.
    return {toUtf16(key), text.bytes, static_cast<std::uint16_t>(wide.size() + 1), 1, {}};
}

std::vector<std::byte> versionInfo(const VersionImage& image)
{
    Writer fixed;
    // Thirteen words, 52 bytes, in the fixed order of VS_FIXEDFILEINFO. The version stands there
    // twice, first as file version and then as product version.
    for (std::uint32_t v : {kFixedInfoSignature, kFixedInfoStructVersion, image.version.ms, image.version.ls,
                            image.version.ms, image.version.ls, kFileFlagsMask, 0u, kFileOsNtWindows32,
                            kFileTypeDriver, kFileSubtypeSoundDriver, 0u, 0u})
        fixed.u32(v);

    // The key is the language and the code page in hex, 0409 and 04B0. It must agree with the
    // Translation pair below, from which readers work out the name of this table.
    VersionBlock table{u"040904B0", {}, 0, 1, {}};
    for (const auto& [key, value] : image.strings)
        table.children.push_back(textBlock(key, value));
    Writer translation;
    translation.u16(kLanguageUsEnglish);
    translation.u16(kCodePageUnicode);

    VersionBlock root{u"VS_VERSION_INFO", fixed.bytes, static_cast<std::uint16_t>(fixed.size()), 0, {}};
    root.children.push_back({u"StringFileInfo", {}, 0, 1, {table}});
    root.children.push_back({u"VarFileInfo", {}, 0, 1, {{u"Translation", translation.bytes, 4, 0, {}}}});
    return serialize(root);
}

// The resource tree: type RT_VERSION → name 1 → language US English → the data.
std::vector<std::byte> resourceSection(const std::vector<std::byte>& data)
{
    // Offsets within the section. A directory is 16 bytes plus one 8-byte entry, so they start at
    // 0, 24 and 48; the data entry at 72 takes 16 bytes, and the data follows at 88. A further
    // entry would shift them all.
    constexpr std::uint32_t kNames = 24, kLanguages = 48, kDataEntry = 72, kData = 88;
    Writer out;
    auto directory = [&](std::uint32_t id, std::uint32_t target) {
        for (std::uint32_t v : {0u, 0u, 0u})
            out.u32(v); // characteristics, time stamp, version
        out.u16(0);     // named entries
        out.u16(1);     // entries with ids
        out.u32(id);
        out.u32(target);
    };
    directory(kRtVersion, kSubdirectoryFlag | kNames);
    directory(1, kSubdirectoryFlag | kLanguages);
    directory(kLanguageUsEnglish, kDataEntry);
    // Unlike the directory offsets, which count from the start of the section, this is an address
    // in the image: 0x1000 + 88 = 0x1058.
    out.u32(kResourceRva + kData);
    out.u32(static_cast<std::uint32_t>(data.size()));
    out.u32(0); // code page
    out.u32(0);
    out.append(data);
    return out.bytes;
}

std::uint32_t alignUp(std::uint32_t value, std::uint32_t alignment)
{
    // 0x201 aligned to 0x200 gives 0x400; an exact multiple stays as it is.
    return (value + alignment - 1) / alignment * alignment;
}

// The image checksum: 16-bit one's-complement-style sum with carries folded, plus the length.
std::uint32_t imageChecksum(const std::vector<std::byte>& bytes)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        // The field counts as zero, so the result does not depend on what stands in it.
        if (i == kChecksumOffset || i == kChecksumOffset + 2)
            continue;
        std::uint32_t word = std::to_integer<std::uint32_t>(bytes[i]);
        // With an odd size the last byte is summed as a low byte with a zero above it.
        if (i + 1 < bytes.size())
            word |= std::to_integer<std::uint32_t>(bytes[i + 1]) << 8;
        sum += word;
        // Adds the carry back in: 0xFFFF + 2 = 0x10001 becomes 2.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + bytes.size());
}

} // namespace

VersionImage driverVersionImage(const FileVersion& version)
{
    // The strings are made from the same version that fills the numeric fields, so an update
    // changes both.
    const std::string text = formatFileVersion(version);
    return {version,
            {{"CompanyName", "Ostrel Labs, Inc."},
             {"FileDescription", "Ostrel AC'97 audio driver (simulated)"},
             {"FileVersion", text},
             {"InternalName", "nubrex.sys"},
             {"OriginalFilename", "nubrex.sys"},
             {"ProductName", "Ostrel AC'97 Audio"},
             {"ProductVersion", text}}};
}

std::vector<std::byte> buildVersionImage(const VersionImage& image)
{
    const std::vector<std::byte> resources = resourceSection(versionInfo(image));
    const auto virtualSize = static_cast<std::uint32_t>(resources.size());
    // Resources of 0x3A0 bytes take 0x400 in the file, while the image in memory spans 0x1000 for
    // the headers and 0x1000 for the section, 0x2000 in all.
    const std::uint32_t rawSize = alignUp(virtualSize, kFileAlignment);
    const std::uint32_t imageSize = kResourceRva + alignUp(virtualSize, kSectionAlignment);

    Writer out;
    out.u16(0x5A4D); // "MZ"
    out.padTo(kPeOffset);
    // The DOS header's field at 0x3C tells a loader where the PE signature is.
    out.put32(0x3C, kPeOffset);
    out.u32(0x00004550); // "PE\0\0"

    out.u16(kMachineI386);
    out.u16(1); // sections
    for (std::uint32_t v : {0u, 0u, 0u})
        out.u32(v); // time stamp, symbol table, symbol count
    out.u16(kOptionalSize);
    out.u16(kImageCharacteristics);

    out.u16(0x10B); // PE32
    out.u8(1);      // linker version
    out.u8(0);
    for (std::uint32_t v :
         {0u, rawSize, 0u, 0u, kResourceRva, kResourceRva, kImageBase, kSectionAlignment, kFileAlignment})
        out.u32(v); // code, data, bss sizes, entry point, code base, data base, image base, alignments
    for (std::uint16_t v : {5, 0, 1, 0, 5, 0})
        out.u16(v); // OS, image and subsystem versions
    out.u32(0);     // Win32 version value
    out.u32(imageSize);
    // The headers end at 0x58 + 224 + 40 = 0x160, so one block of 0x200 holds them, and the
    // padding further down brings the resources to kResourceFileOffset.
    out.u32(kFileAlignment); // size of headers
    out.u32(0);              // checksum, filled in last
    out.u16(kSubsystemNative);
    out.u16(0); // DLL characteristics
    for (std::uint32_t v : {0x40000u, 0x1000u, 0x100000u, 0x1000u, 0u, 16u})
        out.u32(v); // stack and heap reserve and commit, loader flags, data directory count
    for (std::uint32_t index = 0; index < 16; ++index) {
        // Directory 2 is the one for resources; without it a reader would not find the section's
        // contents.
        out.u32(index == 2 ? kResourceRva : 0);
        out.u32(index == 2 ? virtualSize : 0);
    }

    // The name field is exactly 8 bytes. The explicit length keeps the trailing zeros, which a
    // view made from the bare literal would drop, moving every field after it.
    for (char c : std::string_view(".rsrc\0\0\0", 8))
        out.u8(static_cast<std::uint8_t>(c));
    for (std::uint32_t v : {virtualSize, kResourceRva, rawSize, kResourceFileOffset, 0u, 0u})
        out.u32(v);
    out.u16(0); // relocations
    out.u16(0); // line numbers
    out.u32(kSectionInitializedReadable);

    out.padTo(kFileAlignment);
    out.append(resources);
    // Fills the section up to the `rawSize` its header states.
    out.padTo(kFileAlignment);
    out.put32(kChecksumOffset, imageChecksum(out.bytes));
    return out.bytes;
}

InstallResult installFile(const std::filesystem::path& file, const std::vector<std::byte>& bytes)
{
    std::error_code ec;
    // A link at the file's name is not ours to keep: it is replaced, never read through.
    const auto status = std::filesystem::symlink_status(file, ec);
    // Comparing sizes first spares reading a file that differs anyway. If the size cannot be had,
    // file_size() returns the largest value, and the file is written anew.
    if (std::filesystem::is_regular_file(status) && std::filesystem::file_size(file, ec) == bytes.size()) {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::byte> current(bytes.size());
        in.read(reinterpret_cast<char*>(current.data()), static_cast<std::streamsize>(current.size()));
        // A short or failed read clears `in`, so a file that could not be read in full counts as
        // different.
        if (in && current == bytes)
            return InstallResult::Unchanged;
    }
    std::filesystem::create_directories(file.parent_path(), ec);
    if (replaceFile(file, bytes, kSharedFileMode))
        return InstallResult::Failed;
    return InstallResult::Written;
}

} // namespace platform

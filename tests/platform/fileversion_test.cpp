/*
 * Checks the reading of a version number out of a PE image and the installing of a generated one.
 * Many tests start from driverImage(), which builds a small image for one known version; they
 * parse it back, patch or cut it at the offsets in namespace at, or hand it to installFile() and
 * look at the folder afterwards. The offsets describe only this generated layout, so two prepared
 * files cover images built otherwise. The listed kinds of damage must give an empty result, and
 * random damage must not lead to a read outside the buffer.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "platform/fileversion.h"
#include "platform/pe_writer.h"
#include "sandbox.h"

using platform::FileVersion;

namespace {

constexpr FileVersion kDriverVersion{0x0005000A, 0x00000E10}; // 5.10.0.3600

std::vector<std::byte> driverImage()
{
    return platform::buildVersionImage(platform::driverVersionImage(kDriverVersion));
}

// Stores the value low byte first, as PE files do. at() throws when an offset lies outside the
// image, so a patch cannot silently write past its end.
void put32(std::vector<std::byte>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = std::byte((value >> (8 * i)) & 0xFF);
}

void put16(std::vector<std::byte>& bytes, std::size_t at, std::uint16_t value)
{
    bytes.at(at) = std::byte(value & 0xFF);
    bytes.at(at + 1) = std::byte(value >> 8);
}

std::vector<std::byte> readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> chars{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

// Where the generated image keeps each structure (headers, then the resource section at 0x200).
namespace at {
// The PE signature follows the 64-byte DOS header. Its 4 bytes and the 20-byte file header put the
// optional header at 0x58, and the data directories start 96 bytes into it, so the third one, for
// resources, is at 0x58 + 96 + 2 * 8 = 0xC8.
constexpr std::size_t lfanew = 0x3C, peSignature = 0x40, sectionCount = 0x46, optionalSize = 0x54;
constexpr std::size_t optionalMagic = 0x58, directoryCount = 0xB4, resourceRva = 0xC8, resourceSize = 0xCC;
// These are 12, 16 and 20 bytes into the section header, which starts at 0x58 + 224 = 0x138, after
// the optional header.
constexpr std::size_t sectionVirtualAddress = 0x144, sectionRawSize = 0x148, sectionRawOffset = 0x14C;
// A resource directory has a 16-byte header and 8 bytes per entry. With one entry each, the type,
// name and language directories start at 0x200, 0x218 and 0x230, and the data entry follows at
// 0x248.
constexpr std::size_t rootIdCount = 0x20E, rootEntryId = 0x210, rootEntryTarget = 0x214;
constexpr std::size_t nameIdCount = 0x226, nameEntryTarget = 0x22C, languageEntryTarget = 0x244;
constexpr std::size_t dataRva = 0x248, dataSize = 0x24C;
// The key starts after three 16-bit fields. Its 15 characters and terminator take 32 bytes and end
// at 0x27E, and padding to a multiple of 4 puts the fixed record at 0x280.
constexpr std::size_t infoLength = 0x258, infoValueLength = 0x25A, infoKey = 0x25E, fixedSignature = 0x280;
constexpr std::size_t fixedFileVersionMs = 0x288;
} // namespace at

} // namespace

TEST(FileVersion, GeneratedDriverFileReadsBackExactly)
{
    const auto file = testsupport::sandbox().root / "system32" / "drivers" / "nubrex.sys";
    ASSERT_EQ(platform::installFile(file, driverImage()), platform::InstallResult::Written);
    auto version = platform::readFileVersion(file);
    ASSERT_TRUE(version);
    EXPECT_EQ(*version, kDriverVersion);
    EXPECT_EQ(platform::formatFileVersion(*version), "5.10.0.3600");
}

TEST(FileVersion, LayoutAssumedByTheDamageTableHolds)
{
    // The damage table below patches fixed offsets; if the writer's layout moves, fail here first.
    const auto image = driverImage();
    EXPECT_EQ(std::to_integer<int>(image.at(at::peSignature)), 'P');
    EXPECT_EQ(std::to_integer<int>(image.at(at::rootEntryId)), 16);
    EXPECT_EQ(std::to_integer<int>(image.at(at::infoKey)), 'V');
    EXPECT_EQ(std::to_integer<unsigned>(image.at(at::fixedSignature)), 0xBDu);
    EXPECT_EQ(std::to_integer<unsigned>(image.at(at::fixedFileVersionMs)), 0x0Au);
}

TEST(FileVersion, FormatsEachHalfAsTwoSixteenBitNumbers)
{
    EXPECT_EQ(platform::formatFileVersion({0xFFFF0000, 0x0001FFFF}), "65535.0.1.65535");
    EXPECT_EQ(platform::formatFileVersion({0, 0}), "0.0.0.0");
}

TEST(FileVersion, ParsesVersionTextStrictly)
{
    EXPECT_EQ(platform::parseVersionText("5.10.0.3600"), kDriverVersion);
    EXPECT_EQ(platform::parseVersionText("65535.65535.65535.65535"), (FileVersion{0xFFFFFFFF, 0xFFFFFFFF}));
    // Each number must fit 16 bits, so 65536 is one too many, and surrounding spaces are refused,
    // not trimmed.
    for (const char* bad : {"", "5.10.0", "5.10.0.3600.1", "5.10.0.65536", "5..0.1", "-1.0.0.0", "5.10.0.36x",
                            " 5.10.0.3600", "5.10.0.3600 "})
        EXPECT_FALSE(platform::parseVersionText(bad)) << bad;
}

TEST(FileVersion, DamagedImagesHaveNoVersion)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<std::byte>&)> damage;
    };
    auto truncateAt = [](std::size_t size) { return [size](std::vector<std::byte>& b) { b.resize(size); }; };
    // In a directory entry the high bit of the target marks a subdirectory, and the rest is an
    // offset from the root. So 0x48 names the data entry at 0x248 where a directory is needed, and
    // 0x80000000 leads back to the root, which must not send the reader round in circles. The
    // fixed record is 52 bytes long and starts 40 bytes into the version block, so a block or data
    // length below 92, such as 64 or 60, cuts it short, and a value length of 51 is one byte too
    // few.
    const Case cases[] = {
        {"empty", truncateAt(0)},
        {"one byte", truncateAt(1)},
        {"truncated in the DOS header", truncateAt(at::lfanew + 2)},
        {"truncated in the PE signature", truncateAt(at::peSignature + 2)},
        {"truncated in the optional header", truncateAt(at::optionalMagic + 40)},
        {"truncated in the section table", truncateAt(at::sectionRawSize)},
        {"truncated in the resource directory", truncateAt(0x208)},
        {"truncated in the data entry", truncateAt(at::dataRva + 6)},
        {"truncated in the version key", truncateAt(at::infoKey + 10)},
        {"truncated in the fixed record", truncateAt(at::fixedFileVersionMs + 2)},
        {"truncated before the string table", truncateAt(at::fixedSignature + 60)},
        {"bad DOS signature", [](auto& b) { put16(b, 0, 0x4D5A); }},
        {"PE header offset past the end", [](auto& b) { put32(b, at::lfanew, 0xFFFFFFF0); }},
        {"bad PE signature", [](auto& b) { put32(b, at::peSignature, 0x00004551); }},
        {"unknown optional header magic", [](auto& b) { put16(b, at::optionalMagic, 0x107); }},
        {"optional header larger than the file", [](auto& b) { put16(b, at::optionalSize, 0xFFFF); }},
        {"no resource data directory", [](auto& b) { put32(b, at::directoryCount, 2); }},
        {"resource directory absent", [](auto& b) { put32(b, at::resourceRva, 0); }},
        {"resource directory outside every section", [](auto& b) { put32(b, at::resourceRva, 0x9000); }},
        {"section count beyond the file", [](auto& b) { put16(b, at::sectionCount, 0xFFFF); }},
        {"section data past the end of the file",
         [](auto& b) { put32(b, at::sectionRawOffset, 0x7FFFFFF0); }},
        {"section at the top of the address space",
         [](auto& b) {
             // Section and directory move together, so the directory still lies at the start of
             // the section, but only 0x1000 bytes remain before a 32-bit address wraps round to 0.
             // An end computed in 32 bits could therefore come out below the start.
             put32(b, at::sectionVirtualAddress, 0xFFFFF000);
             put32(b, at::resourceRva, 0xFFFFF000);
         }},
        {"missing RT_VERSION", [](auto& b) { put32(b, at::rootEntryId, 17); }},
        {"RT_VERSION as a data entry", [](auto& b) { put32(b, at::rootEntryTarget, 0x48); }},
        {"directory entry count beyond the section", [](auto& b) { put16(b, at::rootIdCount, 0xFFFF); }},
        {"type pointing back at the root", [](auto& b) { put32(b, at::rootEntryTarget, 0x80000000); }},
        {"name directory without entries", [](auto& b) { put16(b, at::nameIdCount, 0); }},
        {"name directory past the section", [](auto& b) { put32(b, at::rootEntryTarget, 0x8FFFFFF0); }},
        {"language directory past the section", [](auto& b) { put32(b, at::nameEntryTarget, 0x80FFFFF0); }},
        {"data entry past the section", [](auto& b) { put32(b, at::languageEntryTarget, 0x7FFFFFF0); }},
        {"data outside every section", [](auto& b) { put32(b, at::dataRva, 0x5000); }},
        {"data size past the section", [](auto& b) { put32(b, at::dataSize, 0x10000); }},
        {"data size below the fixed record", [](auto& b) { put32(b, at::dataSize, 60); }},
        {"block length beyond the data", [](auto& b) { put16(b, at::infoLength, 0xFFFF); }},
        {"block length cutting the fixed record", [](auto& b) { put16(b, at::infoLength, 64); }},
        {"no value", [](auto& b) { put16(b, at::infoValueLength, 0); }},
        {"value shorter than the fixed record", [](auto& b) { put16(b, at::infoValueLength, 51); }},
        {"wrong key", [](auto& b) { put16(b, at::infoKey + 2, 'X'); }},
        {"key without its terminator", [](auto& b) { put16(b, at::infoKey + 30, 'X'); }},
        {"bad fixed record signature", [](auto& b) { put32(b, at::fixedSignature, 0xFEEF04BC); }},
    };
    for (const Case& c : cases) {
        auto image = driverImage();
        c.damage(image);
        EXPECT_FALSE(platform::parseFileVersion(image)) << c.name;
    }
}

TEST(FileVersion, FilesThatCannotBeReadHaveNoVersion)
{
    const auto& root = testsupport::sandbox().root;
    EXPECT_FALSE(platform::readFileVersion(root / "missing.sys"));
    // A folder can be opened on Linux and fails only when it is read, so a successful open is not
    // enough.
    std::filesystem::create_directories(root / "folder.sys");
    EXPECT_FALSE(platform::readFileVersion(root / "folder.sys"));
    std::ofstream(root / "empty.sys").close();
    EXPECT_FALSE(platform::readFileVersion(root / "empty.sys"));
}

TEST(FileVersion, ReadsImagesOfOtherLayouts)
{
    // Written by another toolchain than ours: a 64-bit (PE32+) image with a second section
    // before ".rsrc" and the resource section's file offset unlike its virtual address.
    auto version = platform::readFileVersion(testsupport::fixture("platform/pe32plus-version-1.2.3.4.dll"));
    ASSERT_TRUE(version);
    EXPECT_EQ(platform::formatFileVersion(*version), "1.2.3.4");
}

TEST(FileVersion, ResourceThatStopsAtTheSectionEndHasNoVersion)
{
    // The data entry claims more bytes than the section holds in the file; the rest would be
    // zero fill in memory but is another structure's bytes in the file.
    EXPECT_FALSE(platform::readFileVersion(testsupport::fixture("platform/version-past-section-data.dll")));
}

TEST(FileVersion, InstallWritesOnlyWhatChanged)
{
    const auto file = testsupport::sandbox().root / "system32" / "drivers" / "nubrex.sys";
    EXPECT_EQ(platform::installFile(file, driverImage()), platform::InstallResult::Written);
    // Equal bytes alone would not tell a skipped write from a repeated one, so the file time is
    // the evidence.
    const auto before = std::filesystem::last_write_time(file);
    EXPECT_EQ(platform::installFile(file, driverImage()), platform::InstallResult::Unchanged);
    EXPECT_EQ(std::filesystem::last_write_time(file), before);

    const auto other = platform::buildVersionImage(platform::driverVersionImage({0x00050001, 0x00020003}));
    EXPECT_EQ(platform::installFile(file, other), platform::InstallResult::Written);
    EXPECT_EQ(readBytes(file), other);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1)
        << "no temporary file is left behind";
}

TEST(FileVersion, InstallFailureKeepsThePreviousFile)
{
    // The target is a folder: the rename fails, and neither it nor a temporary file may remain.
    const auto drivers = testsupport::sandbox().root / "drivers";
    // The folder is not empty, so a rename cannot replace it, and the one inside it shows later
    // that nothing was cleared away.
    std::filesystem::create_directories(drivers / "nubrex.sys" / "inside");
    EXPECT_EQ(platform::installFile(drivers / "nubrex.sys", driverImage()), platform::InstallResult::Failed);
    EXPECT_TRUE(std::filesystem::is_directory(drivers / "nubrex.sys" / "inside"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drivers), {}), 1);

    // Here the parent is a plain file, so the folder for the target cannot be made; the result is
    // Failed, not an exception.
    const auto blocked = testsupport::sandbox().root / "file-not-folder";
    std::ofstream(blocked).put('x');
    EXPECT_EQ(platform::installFile(blocked / "nubrex.sys", driverImage()), platform::InstallResult::Failed);
}

// Links planted where a predictable writer would put its temporary, and at the file itself, are
// never written through: the file they point at keeps its content.
TEST(FileVersion, InstallNeverWritesThroughAPlantedLink)
{
    const auto drivers = testsupport::sandbox().root / "system32" / "drivers";
    const auto file = drivers / "nubrex.sys";
    const auto victim = testsupport::sandbox().base / "victim";
    std::filesystem::create_directories(drivers);
    std::ofstream(victim) << "precious";
    // Three names are guesses at a temporary file, one with this process's number; the last is the
    // target itself.
    const std::string planted[] = {"nubrex.sys.tmp", "nubrex.sys.tmp-" + std::to_string(::getpid()),
                                   ".nubrex.sys.tmp", "nubrex.sys"};
    for (const auto& name : planted)
        std::filesystem::create_symlink(victim, drivers / name);

    ASSERT_EQ(platform::installFile(file, driverImage()), platform::InstallResult::Written);
    EXPECT_EQ(readBytes(file), driverImage());
    // The new file took the place of the link; writing through it would have left a link here and
    // changed the victim.
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    std::ifstream in(victim);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "precious");
    // The other links must still be there: the install neither uses nor cleans up names it did not
    // create.
    for (const auto& name : planted) {
        if (name != "nubrex.sys") {
            EXPECT_TRUE(std::filesystem::is_symlink(drivers / name)) << name;
        }
    }
}

TEST(FileVersion, RandomDamageNeverReadsOutsideTheImage)
{
    // Each damaged copy is an exactly sized heap buffer, so the sanitizer build reports any read
    // past its end; the plain build at least proves no crash. Fixed seed: reproducible.
    const auto original = driverImage();
    std::mt19937 random(97);
    std::size_t parsed = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::byte> image = original;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            // Mostly the structures the reader follows, sometimes anywhere.
            const std::size_t limit = random() % 4 ? std::size_t{0x2C0} : image.size();
            // On average three out of four changes fall below 0x2C0, a range that takes in the
            // fixed record, which ends at 0x280 + 52 = 0x2B4, and the headers and directories
            // before it.
            image[random() % limit] = std::byte(random() & 0xFF);
        }
        if (random() % 4 == 0)
            image.resize(random() % image.size());
        // Cutting a vector keeps its old capacity; without this request a read past the new end
        // could stay inside the allocation and go unnoticed.
        image.shrink_to_fit();
        parsed += platform::parseFileVersion(image).has_value();
    }
    EXPECT_GT(parsed, 0u) << "damage outside the followed structures leaves the version readable";
}

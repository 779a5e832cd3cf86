#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/registry.h"
#include "sandbox.h"

using platform::Hive;
using platform::Registry;
using platform::RegKey;
using platform::RegStatus;
using platform::RegType;

namespace {

const char* const audioKey = "Software\\Ostrel\\AC97 Audio";

std::filesystem::path databaseFile()
{
    return testsupport::sandbox().root / "registry.db";
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t first)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

} // namespace

TEST(RegistryTest, QueryReportsSizeTypeAndFillsOnlyTheValueBytes)
{
    Registry registry;
    ASSERT_TRUE(registry.isOpen());
    auto key = registry.createKey(Hive::LocalMachine, audioKey);
    ASSERT_TRUE(key);
    // A 40-byte record where readers expect 56 bytes: the stored bytes land first, the rest stays.
    ASSERT_EQ(key->set("Custom Properties", RegType::Binary, pattern(40, 1)), RegStatus::Ok);
    ASSERT_EQ(key->setDword("SpeakerSync", 0x01020304), RegStatus::Ok);
    ASSERT_EQ(key->set("Empty", RegType::Binary, {}), RegStatus::Ok);

    struct Case {
        const char* name;
        std::size_t bufferSize;
        RegStatus status;
        std::size_t size; // reported on Ok and MoreData
        RegType type;
        std::vector<std::uint8_t> written; // bytes expected at the start of the buffer on Ok
    };
    const Case cases[] = {
        {"Custom Properties", 40, RegStatus::Ok, 40, RegType::Binary, pattern(40, 1)},
        {"Custom Properties", 56, RegStatus::Ok, 40, RegType::Binary, pattern(40, 1)},
        {"Custom Properties", 39, RegStatus::MoreData, 40, RegType::Binary, {}},
        {"Custom Properties", 0, RegStatus::MoreData, 40, RegType::Binary, {}},
        {"SpeakerSync", 4, RegStatus::Ok, 4, RegType::Dword, {4, 3, 2, 1}},
        {"SpeakerSync", 3, RegStatus::MoreData, 4, RegType::Dword, {}},
        {"Empty", 0, RegStatus::Ok, 0, RegType::Binary, {}},
        {"Missing", 56, RegStatus::NotFound, 12345, RegType::Sz, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " into " + std::to_string(c.bufferSize));
        constexpr std::uint8_t untouched = 0xCC;
        std::vector<std::uint8_t> buffer(c.bufferSize, untouched);
        std::size_t size = 12345;
        RegType type = RegType::Sz;
        ASSERT_EQ(key->query(c.name, buffer, size, &type), c.status);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(type, c.type);
        const auto writtenEnd = buffer.begin() + static_cast<std::ptrdiff_t>(c.written.size());
        EXPECT_TRUE(std::equal(c.written.begin(), c.written.end(), buffer.begin()));
        EXPECT_TRUE(std::all_of(writtenEnd, buffer.end(), [](std::uint8_t b) { return b == untouched; }));
    }
}

TEST(RegistryTest, MissingKeyIsNotFoundAndNotCreatedByOpening)
{
    Registry registry;
    EXPECT_FALSE(registry.openKey(Hive::LocalMachine, audioKey));
    EXPECT_FALSE(registry.openKey(Hive::LocalMachine, "Software"));
    EXPECT_EQ(registry.deleteKey(Hive::LocalMachine, audioKey), RegStatus::NotFound);
    auto key = registry.createKey(Hive::LocalMachine, audioKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->removeValue("Missing"), RegStatus::NotFound);
    EXPECT_FALSE(key->value("Missing"));
}

TEST(RegistryTest, KeysAndValueNamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    Registry registry;
    ASSERT_TRUE(registry.createKey(Hive::LocalMachine, audioKey));
    auto again = registry.createKey(Hive::LocalMachine, "SOFTWARE\\ostrel\\ac97 audio\\Brantel");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->path(), "Software\\Ostrel\\AC97 Audio\\Brantel");

    auto key = registry.openKey(Hive::LocalMachine, "software\\OSTREL\\Ac97 Audio");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->path(), audioKey);
    EXPECT_EQ(key->subkeys(), std::vector<std::string>{"Brantel"});

    ASSERT_EQ(key->setDword("SpeakerSync", 1), RegStatus::Ok);
    ASSERT_EQ(key->setDword("SPEAKERSYNC", 0), RegStatus::Ok);
    const auto values = key->values();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "SpeakerSync");
    EXPECT_EQ(values[0].data, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(key->removeValue("speakersync"), RegStatus::Ok);
    EXPECT_TRUE(key->values().empty());
}

TEST(RegistryTest, HivesAreSeparate)
{
    Registry registry;
    auto machine = registry.createKey(Hive::LocalMachine, "Control Panel\\Desktop");
    ASSERT_TRUE(machine);
    ASSERT_EQ(machine->setString("ResourceLocale", "00000409"), RegStatus::Ok);
    EXPECT_FALSE(registry.openKey(Hive::CurrentUser, "Control Panel\\Desktop"));
    auto user = registry.createKey(Hive::CurrentUser, "Control Panel\\Desktop");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->hive(), Hive::CurrentUser);
    EXPECT_TRUE(user->values().empty());
    EXPECT_EQ(registry.deleteKey(Hive::CurrentUser, "Control Panel"), RegStatus::Ok);
    EXPECT_TRUE(registry.openKey(Hive::LocalMachine, "Control Panel\\Desktop"));
}

TEST(RegistryTest, StringsKeepTheirTerminatingZeroAndDefaultValueHasNoName)
{
    Registry registry;
    auto key = registry.createKey(Hive::CurrentUser, "Control Panel\\Desktop\\ResourceLocale");
    ASSERT_TRUE(key);
    ASSERT_EQ(key->setString("", "00000409"), RegStatus::Ok);
    const auto value = key->value("");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, RegType::Sz);
    const std::string expected("00000409\0", 9);
    EXPECT_EQ(std::string(value->data.begin(), value->data.end()), expected);
}

TEST(RegistryTest, MalformedPathsAreRefused)
{
    Registry registry;
    const std::string longest(255, 'k');
    const std::string tooLong(256, 'k');
    struct Case {
        std::string path;
        bool valid;
    };
    const Case cases[] = {
        {"", false},
        {"a\\\\b", false},
        {"\\a", false},
        {"a\\", false},
        {std::string("a\0b", 3), false},
        {"a\\" + tooLong, false},
        {"a\\" + longest, true},
        {"Software\\Ostrel Labs, Inc.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(registry.createKey(Hive::LocalMachine, c.path).has_value(), c.valid);
    }
    // None of the refused paths left a partial key behind.
    auto root = registry.openKey(Hive::LocalMachine, "");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->subkeys(), (std::vector<std::string>{"a", "Software"}));
    EXPECT_EQ(registry.openKey(Hive::LocalMachine, "a")->subkeys(), std::vector<std::string>{longest});
}

TEST(RegistryTest, ParsesKeyNames)
{
    struct Case {
        const char* text;
        bool ok;
        Hive hive;
        const char* path;
    };
    const Case cases[] = {
        {"HKLM\\Software\\Ostrel\\AC97 Audio", true, Hive::LocalMachine, "Software\\Ostrel\\AC97 Audio"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE", true, Hive::LocalMachine, "SOFTWARE"},
        {"hkcu\\Control Panel", true, Hive::CurrentUser, "Control Panel"},
        {"HKEY_CURRENT_USER\\x", true, Hive::CurrentUser, "x"},
        {"HKCU", true, Hive::CurrentUser, ""},
        {"HKCU\\", false, Hive::CurrentUser, ""},
        {"HKLM\\a\\\\b", false, Hive::CurrentUser, ""},
        {"HKCR\\x", false, Hive::CurrentUser, ""},
        {"HKLMx\\x", false, Hive::CurrentUser, ""},
        {"Software\\Ostrel", false, Hive::CurrentUser, ""},
        {"", false, Hive::CurrentUser, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Hive hive = Hive::CurrentUser;
        std::string path = "unchanged";
        ASSERT_EQ(Registry::parseKeyName(c.text, hive, path), c.ok);
        if (c.ok) {
            EXPECT_EQ(hive, c.hive);
            EXPECT_EQ(path, c.path);
        }
    }
    EXPECT_EQ(Registry::hiveName(Hive::LocalMachine), "HKLM");
    EXPECT_EQ(Registry::hiveName(Hive::CurrentUser), "HKCU");
}

TEST(RegistryTest, DeleteKeyRemovesTheWholeSubtreeOnly)
{
    Registry registry;
    for (const char* path : {"Software\\Ostrel\\AC97 Audio\\Brantel\\Deep", "Software\\Ostrel Labs, Inc.",
                             "Software\\OstrelX"}) {
        auto key = registry.createKey(Hive::LocalMachine, path);
        ASSERT_TRUE(key);
        ASSERT_EQ(key->setDword("v", 7), RegStatus::Ok);
    }
    auto brantel = registry.openKey(Hive::LocalMachine, "Software\\Ostrel\\AC97 Audio\\Brantel");
    ASSERT_TRUE(brantel);

    ASSERT_EQ(registry.deleteKey(Hive::LocalMachine, "software\\ostrel"), RegStatus::Ok);
    EXPECT_FALSE(registry.openKey(Hive::LocalMachine, "Software\\Ostrel"));
    EXPECT_FALSE(registry.openKey(Hive::LocalMachine, "Software\\Ostrel\\AC97 Audio\\Brantel\\Deep"));
    EXPECT_TRUE(registry.openKey(Hive::LocalMachine, "Software\\Ostrel Labs, Inc."));
    EXPECT_TRUE(registry.openKey(Hive::LocalMachine, "Software\\OstrelX"));

    // A key still open after its deletion reads nothing and cannot be written.
    std::size_t size = 0;
    std::array<std::uint8_t, 4> buffer{};
    EXPECT_EQ(brantel->query("v", buffer, size), RegStatus::NotFound);
    EXPECT_EQ(brantel->setDword("v", 1), RegStatus::Failed);
    // A key recreated under the same name starts empty.
    auto recreated = registry.createKey(Hive::LocalMachine, "Software\\Ostrel\\AC97 Audio\\Brantel");
    ASSERT_TRUE(recreated);
    EXPECT_TRUE(recreated->values().empty());
    EXPECT_TRUE(recreated->subkeys().empty());

    EXPECT_EQ(registry.deleteKey(Hive::LocalMachine, ""), RegStatus::Failed);
    EXPECT_TRUE(registry.openKey(Hive::LocalMachine, "Software"));
}

TEST(RegistryTest, DefaultDatabaseLivesUnderTheSystemRootAndPersists)
{
    {
        Registry registry;
        ASSERT_EQ(registry.createKey(Hive::LocalMachine, audioKey)->setDword("SpeakerSync", 1),
                  RegStatus::Ok);
    }
    EXPECT_TRUE(std::filesystem::exists(databaseFile()));
    Registry reopened(databaseFile());
    auto key = reopened.openKey(Hive::LocalMachine, audioKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->value("SpeakerSync")->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));

    Registry nested(testsupport::sandbox().base / "new" / "folder" / "reg.db");
    EXPECT_TRUE(nested.isOpen());
}

// Two processes start together on a database that does not exist yet: both create the schema
// and then write 200 values each into the same key. No write may be lost.
TEST(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int perProcess = 200;
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::array<pid_t, 2> children{};
    for (int child = 0; child < 2; ++child) {
        children[child] = ::fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0) {
            ::close(gate[1]);
            char byte;
            (void)!::read(gate[0], &byte, 1); // returns at end of file: the parent opened the gate
            Registry registry(databaseFile());
            auto key = registry.createKey(Hive::LocalMachine, "Software\\Race");
            bool ok = registry.isOpen() && key;
            for (int i = 0; ok && i < perProcess; ++i)
                ok = key->setDword("p" + std::to_string(child) + "_" + std::to_string(i),
                                   static_cast<std::uint32_t>(i)) == RegStatus::Ok;
            ::_exit(ok ? 0 : 1);
        }
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    Registry registry(databaseFile());
    auto key = registry.openKey(Hive::LocalMachine, "Software\\Race");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->values().size(), 2u * perProcess);
    for (int child = 0; child < 2; ++child)
        for (int i = 0; i < perProcess; ++i) {
            const auto value = key->value("p" + std::to_string(child) + "_" + std::to_string(i));
            ASSERT_TRUE(value);
            EXPECT_EQ(value->data[0] | (value->data[1] << 8), i);
        }
}

TEST(RegistryTest, GarbageFileIsRefusedAndKeptAsItWas)
{
    std::vector<std::uint8_t> garbage(4096);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 7 + 3);
    writeFile(databaseFile(), garbage);

    Registry registry;
    EXPECT_FALSE(registry.isOpen());
    EXPECT_FALSE(registry.createKey(Hive::LocalMachine, audioKey));
    EXPECT_FALSE(registry.openKey(Hive::LocalMachine, ""));
    EXPECT_EQ(registry.deleteKey(Hive::LocalMachine, "Software"), RegStatus::Failed);
    EXPECT_EQ(readFile(databaseFile()), garbage);
}

TEST(RegistryTest, DamagedPagesFailCallsWithoutCrashing)
{
    {
        Registry registry;
        auto key = registry.createKey(Hive::LocalMachine, audioKey);
        ASSERT_TRUE(key);
        ASSERT_EQ(key->set("Custom Properties", RegType::Binary, pattern(56, 0)), RegStatus::Ok);
    }
    // Closing the last connection folds the log into the file; then every page after the first
    // (the tables' contents) is overwritten, leaving the header and the schema readable.
    auto bytes = readFile(databaseFile());
    ASSERT_GT(bytes.size(), 4096u);
    std::fill(bytes.begin() + 4096, bytes.end(), std::uint8_t{0xA5});
    writeFile(databaseFile(), bytes);

    {
        // The header and schema still read, so the database opens; every use of a damaged table
        // fails instead of reading garbage, and nothing is written over the user's file.
        Registry registry;
        EXPECT_FALSE(registry.openKey(Hive::LocalMachine, audioKey));
        EXPECT_FALSE(registry.createKey(Hive::LocalMachine, "Software\\Other"));
        EXPECT_EQ(registry.deleteKey(Hive::LocalMachine, "Software"), RegStatus::Failed);
    }
    EXPECT_EQ(readFile(databaseFile()), bytes);
}

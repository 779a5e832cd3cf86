/*
 * Checks the registry store through its public calls and through the database file underneath.
 * Tests get a key from createKey or openKey on a Registry, then compare the returned statuses,
 * stored bytes and reported names with literals. A default-constructed Registry opens registry.db
 * under the sandbox root, and many tests share that path, so they count on starting without a
 * database left by another test. The later tests prepare the file first, by overwriting bytes,
 * running SQL on a separate connection or changing modes, then look at what a new Registry makes
 * of it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/registry.h"
#include "sandbox.h"
#include "sqlite_direct.h"

using platform::Hive;
using platform::Registry;
using platform::RegKey;
using platform::RegOpenStatus;
using platform::RegStatus;
using platform::RegType;

namespace {

// Three components deep, so creating it must also make both parents; several tests then open or
// delete Software without having created it themselves.
const char* const audioKey = "Software\\Ostrel\\AC97 Audio";

// The same path the default constructor uses, which lets a test read, replace or inspect the
// database behind the Registry's back.
std::filesystem::path databaseFile()
{
    return testsupport::sandbox().root / "registry.db";
}

// A file that cannot be opened comes back as an empty vector, not as an error.
std::vector<std::uint8_t> readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // The braces pick the iterator-range constructor, because stream iterators do not convert to
    // bytes and so cannot form an initializer list.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    // Truncation makes the new bytes the whole content; an empty vector leaves a file of length
    // zero.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Consecutive values make a shifted or shortened copy show up: pattern(40, 1) is 1 to 40. The cast
// wraps past 255, and the sizes used here stay below that.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t first)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

} // namespace

// On Ok query() fills the buffer and reports size and type. On MoreData it reports both but writes
// no bytes, so a caller can learn the size it needs. On NotFound it changes nothing.
TEST(RegistryTest, QueryReportsSizeTypeAndFillsOnlyTheValueBytes)
{
    Registry registry;
    ASSERT_TRUE(registry.isOpen());
    auto key = registry.createKey(Hive::LocalMachine, audioKey);
    ASSERT_TRUE(key);
    // A 40-byte record where readers expect 56 bytes: the stored bytes land first, the rest stays.
    ASSERT_EQ(key->set("Custom Properties", RegType::Binary, pattern(40, 1)), RegStatus::Ok);
    // Four different bytes reveal the storage order: little-endian gives 4, 3, 2, 1, as the table
    // below expects.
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
    // Buffers of 39 and 40 bytes sit on either side of the limit for a 40-byte value. A buffer of
    // size zero is still Ok for the empty value, since nothing needs to fit.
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
        // No stored value has this size or the type Sz, so finding both unchanged in the Missing
        // row proves that query() left them alone.
        std::size_t size = 12345;
        RegType type = RegType::Sz;
        ASSERT_EQ(key->query(c.name, buffer, size, &type), c.status);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(type, c.type);
        const auto writtenEnd = buffer.begin() + static_cast<std::ptrdiff_t>(c.written.size());
        EXPECT_TRUE(std::equal(c.written.begin(), c.written.end(), buffer.begin()));
        // For 40 bytes read into 56, the last 16 must still be 0xCC. In the MoreData rows the
        // written part is empty, so this covers the whole buffer.
        EXPECT_TRUE(std::all_of(writtenEnd, buffer.end(), [](std::uint8_t b) { return b == untouched; }));
    }
}

TEST(RegistryTest, MissingKeyIsNotFoundAndNotCreatedByOpening)
{
    Registry registry;
    EXPECT_FALSE(registry.openKey(Hive::LocalMachine, audioKey));
    // The parent is checked too, since a failed open must not leave the upper part of the path
    // behind.
    EXPECT_FALSE(registry.openKey(Hive::LocalMachine, "Software"));
    EXPECT_EQ(registry.deleteKey(Hive::LocalMachine, audioKey), RegStatus::NotFound);
    auto key = registry.createKey(Hive::LocalMachine, audioKey);
    ASSERT_TRUE(key);
    // A missing value in an existing key gives the same NotFound as a missing key does in
    // deleteKey.
    EXPECT_EQ(key->removeValue("Missing"), RegStatus::NotFound);
    EXPECT_FALSE(key->value("Missing"));
}

TEST(RegistryTest, KeysAndValueNamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    Registry registry;
    ASSERT_TRUE(registry.createKey(Hive::LocalMachine, audioKey));
    // Only Brantel is new here. The three parents are matched without regard to case, so the
    // reported path shows their stored spelling and not the one passed in.
    auto again = registry.createKey(Hive::LocalMachine, "SOFTWARE\\ostrel\\ac97 audio\\Brantel");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->path(), "Software\\Ostrel\\AC97 Audio\\Brantel");

    auto key = registry.openKey(Hive::LocalMachine, "software\\OSTREL\\Ac97 Audio");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->path(), audioKey);
    EXPECT_EQ(key->subkeys(), std::vector<std::string>{"Brantel"});

    ASSERT_EQ(key->setDword("SpeakerSync", 1), RegStatus::Ok);
    // The second spelling must replace the data of the first value, not add another: one value
    // remains, named SpeakerSync and holding 0.
    ASSERT_EQ(key->setDword("SPEAKERSYNC", 0), RegStatus::Ok);
    const auto values = key->values();
    // Stops the test here if the count is wrong, because the next lines index the first element.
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
    // Deleting the parent takes Desktop with it in this hive, while the same path under
    // LocalMachine must survive.
    EXPECT_EQ(registry.deleteKey(Hive::CurrentUser, "Control Panel"), RegStatus::Ok);
    EXPECT_TRUE(registry.openKey(Hive::LocalMachine, "Control Panel\\Desktop"));
}

TEST(RegistryTest, StringsKeepTheirTerminatingZeroAndDefaultValueHasNoName)
{
    Registry registry;
    auto key = registry.createKey(Hive::CurrentUser, "Control Panel\\Desktop\\ResourceLocale");
    ASSERT_TRUE(key);
    // The empty name addresses the key's default value; ResourceLocale is a key in this test, not
    // a value name.
    ASSERT_EQ(key->setString("", "00000409"), RegStatus::Ok);
    const auto value = key->value("");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, RegType::Sz);
    // The length is given because a plain C string would end at the zero: eight digits plus the
    // terminator make nine bytes.
    const std::string expected("00000409\0", 9);
    EXPECT_EQ(std::string(value->data.begin(), value->data.end()), expected);
}

TEST(RegistryTest, MalformedPathsAreRefused)
{
    Registry registry;
    // The limit applies to one component, not to the path: with the leading "a\" the accepted path
    // is 257 characters long.
    const std::string longest(255, 'k');
    const std::string tooLong(256, 'k');
    struct Case {
        std::string path;
        bool valid;
    };
    // createKey refuses the empty path, although openKey accepts it as the root of a hive. The
    // path with a zero inside needs its explicit length, or it would shrink to a valid "a".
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
    // Both keys come from the two accepted rows. The expected order is not plain byte order, which
    // would put the capital S before the a.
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
    // Hive names match in short or long form and in either case, while the path keeps its
    // spelling. A bare hive means its root, but a trailing backslash is an error. In rows that
    // fail, the hive and path are fillers and are not compared.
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
        // A non-empty start value shows that the bare HKCU row really sets the path to empty.
        std::string path = "unchanged";
        ASSERT_EQ(Registry::parseKeyName(c.text, hive, path), c.ok);
        if (c.ok) {
            EXPECT_EQ(hive, c.hive);
            EXPECT_EQ(path, c.path);
        }
    }
    // The short form is the one given back, even though parsing also takes the long one.
    EXPECT_EQ(Registry::hiveName(Hive::LocalMachine), "HKLM");
    EXPECT_EQ(Registry::hiveName(Hive::CurrentUser), "HKCU");
}

TEST(RegistryTest, DeleteKeyRemovesTheWholeSubtreeOnly)
{
    Registry registry;
    // The last two names begin with the text "Software\Ostrel" but are siblings of that key, so
    // deleting by bare text prefix would wrongly take them as well.
    for (const char* path : {"Software\\Ostrel\\AC97 Audio\\Brantel\\Deep", "Software\\Ostrel Labs, Inc.",
                             "Software\\OstrelX"}) {
        auto key = registry.createKey(Hive::LocalMachine, path);
        ASSERT_TRUE(key);
        ASSERT_EQ(key->setDword("v", 7), RegStatus::Ok);
    }
    // Opened before the deletion, so that this handle outlives the key it refers to.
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
    // The write must fail; it must not quietly bring the deleted key back.
    EXPECT_EQ(brantel->setDword("v", 1), RegStatus::Failed);
    // A key recreated under the same name starts empty.
    auto recreated = registry.createKey(Hive::LocalMachine, "Software\\Ostrel\\AC97 Audio\\Brantel");
    ASSERT_TRUE(recreated);
    EXPECT_TRUE(recreated->values().empty());
    EXPECT_TRUE(recreated->subkeys().empty());

    // The empty path opens the root of a hive, but the root cannot be deleted, and the keys below
    // it stay.
    EXPECT_EQ(registry.deleteKey(Hive::LocalMachine, ""), RegStatus::Failed);
    EXPECT_TRUE(registry.openKey(Hive::LocalMachine, "Software"));
}

TEST(RegistryTest, DefaultDatabaseLivesUnderTheSystemRootAndPersists)
{
    {
        // The inner scope closes this Registry before the next one opens, so the value read later
        // has to come from disk.
        Registry registry;
        ASSERT_EQ(registry.createKey(Hive::LocalMachine, audioKey)->setDword("SpeakerSync", 1),
                  RegStatus::Ok);
    }
    EXPECT_TRUE(std::filesystem::exists(databaseFile()));
    // Naming the file explicitly shows that the default constructor and this path reach the same
    // database.
    Registry reopened(databaseFile());
    auto key = reopened.openKey(Hive::LocalMachine, audioKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->value("SpeakerSync")->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
}

// The system root is the suite's own folder and is made when missing; a folder given by the
// caller is not, so a mistyped path leaves no folders or stray database behind.
TEST(RegistryTest, OnlyTheSystemRootIsCreatedWhenMissing)
{
    std::filesystem::remove_all(testsupport::sandbox().root);
    Registry system;
    EXPECT_TRUE(system.isOpen());
    EXPECT_TRUE(std::filesystem::exists(databaseFile()));

    // Two folder levels are missing below the base, and the check at the end looks at the outer
    // one, so even a partly created path would be noticed.
    const auto missing = testsupport::sandbox().base / "new";
    Registry nested(missing / "folder" / "reg.db");
    EXPECT_FALSE(nested.isOpen());
    EXPECT_EQ(nested.openStatus(), RegOpenStatus::NoFolder);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// Anyone who can write into the system root could swap the database under the suite, so such a
// root is refused before anything is read from it, and nothing is created there.
TEST(RegistryTest, ASystemRootOthersMayWriteIntoIsRefused)
{
    const auto root = testsupport::sandbox().root;
    std::filesystem::create_directories(root);
    // Either write bit alone is enough for a refusal: the folder's mode is 0720 in the first round
    // and 0702 in the second.
    for (const auto mode : {std::filesystem::perms::group_write, std::filesystem::perms::others_write}) {
        std::filesystem::permissions(root, std::filesystem::perms::owner_all | mode);
        Registry system;
        EXPECT_FALSE(system.isOpen());
        EXPECT_EQ(system.openStatus(), RegOpenStatus::UnsafeFolder);
        EXPECT_FALSE(std::filesystem::exists(databaseFile()));
    }
    std::filesystem::permissions(root, std::filesystem::perms::owner_all);
    // With the mode back at 0700 the same folder is accepted, so the refusals came from the write
    // bits alone.
    EXPECT_TRUE(Registry().isOpen());
}

// Two processes start together on a database that does not exist yet: both create the schema
// and then write 200 values each into the same key. No write may be lost.
TEST(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int perProcess = 200;
    // The pipe carries no data and serves as a starting gate. The reads return only once every
    // copy of the write end is closed, which is why each child closes its own and the parent
    // closes its copy after both forks.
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
            // Opened after the fork so that each process has its own connection; SQLite
            // connections must not be carried across a fork.
            Registry registry(databaseFile());
            auto key = registry.createKey(Hive::LocalMachine, "Software\\Race");
            bool ok = registry.isOpen() && key;
            // The loop stops at the first failed write, and the exit code carries that to the
            // parent. Leaving through _exit keeps the child out of the rest of the test.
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
        // WIFEXITED comes first because the exit code means something only for a normal exit; a
        // child killed by a signal counts as a failure.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    Registry registry(databaseFile());
    auto key = registry.openKey(Hive::LocalMachine, "Software\\Race");
    ASSERT_TRUE(key);
    // The child number is part of each value name, so the processes never overwrite each other and
    // 400 distinct values must remain.
    EXPECT_EQ(key->values().size(), 2u * perProcess);
    for (int child = 0; child < 2; ++child)
        for (int i = 0; i < perProcess; ++i) {
            const auto value = key->value("p" + std::to_string(child) + "_" + std::to_string(i));
            ASSERT_TRUE(value);
            // Joins the two low bytes, lowest first; for i = 199 they are 199 and 0.
            EXPECT_EQ(value->data[0] | (value->data[1] << 8), i);
        }
}

TEST(RegistryTest, GarbageFileIsRefusedAndKeptAsItWas)
{
    std::vector<std::uint8_t> garbage(4096);
    // The bytes start 3, 10, 17, which is not the header of an SQLite file.
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 7 + 3);
    writeFile(databaseFile(), garbage);

    Registry registry;
    EXPECT_FALSE(registry.isOpen());
    EXPECT_FALSE(registry.createKey(Hive::LocalMachine, audioKey));
    EXPECT_FALSE(registry.openKey(Hive::LocalMachine, ""));
    // Failed and not NotFound: without an open database there is no telling whether the key
    // exists.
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
    // Makes sure that there is something beyond the first 4096 bytes to damage; otherwise the
    // calls below would meet an intact file.
    ASSERT_GT(bytes.size(), 4096u);
    std::fill(bytes.begin() + 4096, bytes.end(), std::uint8_t{0xA5});
    writeFile(databaseFile(), bytes);

    {
        // The header and schema still read, so the database opens; every use of a damaged table
        // fails instead of reading garbage, and nothing is written over the user's file.
        Registry registry;
        EXPECT_FALSE(registry.openKey(Hive::LocalMachine, audioKey));
        EXPECT_FALSE(registry.createKey(Hive::LocalMachine, "Software\\Other"));
        // Damage must be reported as Failed, so that a caller does not mistake it for a key that
        // is absent.
        EXPECT_EQ(registry.deleteKey(Hive::LocalMachine, "Software"), RegStatus::Failed);
    }
    // Read after the scope has ended, so a write made while closing the database would show up
    // too.
    EXPECT_EQ(readFile(databaseFile()), bytes);
}

namespace {

// A registry as this version creates it, holding one value.
void makeRegistry(const std::filesystem::path& file)
{
    // The Registry and its key are gone when this function returns, so callers can alter the file
    // with no connection left open. A failed assertion here ends only this helper, not the calling
    // test.
    Registry registry(file);
    ASSERT_TRUE(registry.isOpen());
    auto key = registry.createKey(Hive::LocalMachine, audioKey);
    ASSERT_TRUE(key);
    ASSERT_EQ(key->setDword("SpeakerSync", 1), RegStatus::Ok);
}

// Reads the id over a connection of its own, independent of Registry. SQLite reports 0 for a
// database whose id was never set.
std::int64_t applicationIdOf(const std::filesystem::path& file)
{
    testsupport::DirectConnection connection(file);
    return connection.integer("PRAGMA application_id");
}

} // namespace

// Only a registry is used as one. Another program's SQLite file, or a registry altered by hand, is
// refused and kept byte for byte: "repairing" it would destroy someone's data.
TEST(RegistryTest, DatabasesThatAreNotRegistriesAreRefusedUntouched)
{
    struct Case {
        const char* name;
        bool fromRegistry; // the SQL alters a registry made by this version, not an empty file
        const char* sql;
        RegOpenStatus status;
    };
    // Neither the tables nor the numbers are enough alone: right tables with a foreign id are
    // refused, and so is a format number without tables. One extra column or table also
    // disqualifies the file. A higher format number has its own status, which sets a later
    // registry apart from a foreign file.
    const Case cases[] = {
        {"another program's settings", false,
         "CREATE TABLE settings (name TEXT, value TEXT); INSERT INTO settings VALUES ('volume', '7')",
         RegOpenStatus::NotRegistry},
        {"no tables but a format number", false, "PRAGMA user_version=1", RegOpenStatus::NotRegistry},
        {"our tables under another program's id", true, "PRAGMA application_id=1234",
         RegOpenStatus::NotRegistry},
        {"our tables with neither id nor format number", true,
         "PRAGMA application_id=0; PRAGMA user_version=0", RegOpenStatus::NotRegistry},
        {"a column added", true, "ALTER TABLE reg_values ADD COLUMN note TEXT", RegOpenStatus::NotRegistry},
        {"a table added", true, "CREATE TABLE extra (x)", RegOpenStatus::NotRegistry},
        {"a later registry format", true, "PRAGMA user_version=2", RegOpenStatus::NewerFormat},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate file for each row keeps one alteration from leaking into the next.
        const auto file = testsupport::sandbox().base / ("case" + std::to_string(index++) + ".db");
        if (c.fromRegistry)
            makeRegistry(file);
        ASSERT_TRUE(testsupport::execOnce(file, c.sql));
        // Taken after the SQL has run, so the comparison covers the altered file as the Registry
        // finds it.
        const auto before = readFile(file);

        Registry registry(file);
        EXPECT_FALSE(registry.isOpen());
        EXPECT_EQ(registry.openStatus(), c.status);
        EXPECT_FALSE(registry.createKey(Hive::LocalMachine, audioKey));
        EXPECT_EQ(readFile(file), before);
    }
}

// The database path must name the file itself: a symbolic link is never written through, and a
// folder or a link to nowhere is refused without creating anything.
TEST(RegistryTest, PathsThatAreNotPlainFilesAreRefused)
{
    const auto base = testsupport::sandbox().base;
    makeRegistry(base / "real.db");
    const auto before = readFile(base / "real.db");
    // The target is a good registry, so the link itself is the only reason left to refuse this
    // path.
    std::filesystem::create_symlink(base / "real.db", base / "link.db");
    // Following this link on open would create nowhere.db, which the last check rules out.
    std::filesystem::create_symlink(base / "nowhere.db", base / "dangling.db");
    std::filesystem::create_directory(base / "folder.db");

    for (const char* name : {"link.db", "dangling.db", "folder.db"}) {
        SCOPED_TRACE(name);
        Registry registry(base / name);
        EXPECT_FALSE(registry.isOpen());
        EXPECT_EQ(registry.openStatus(), RegOpenStatus::Failed);
    }
    EXPECT_EQ(readFile(base / "real.db"), before);
    EXPECT_FALSE(std::filesystem::exists(base / "nowhere.db"));
}

// Registries written before databases carried their application id hold the user's settings:
// they are used as they are and given the id when nobody is writing. Opening one while another
// process writes must not wait for (or need) the write lock.
TEST(RegistryTest, ARegistryFromBeforeTheApplicationIdIsUsedAndStampedWhenFree)
{
    std::filesystem::copy_file(testsupport::fixture("registry/without-application-id.db"), databaseFile());
    {
        testsupport::DirectConnection writer(databaseFile());
        // BEGIN IMMEDIATE takes the write lock at once and keeps it until the COMMIT below. The
        // inserted row is a root key of the current user's hive, looked up at the end under the
        // name New.
        ASSERT_TRUE(
            writer.exec("BEGIN IMMEDIATE; INSERT INTO keys (hive, parent, name) VALUES (1, 0, 'New')"))
            << writer.error();
        Registry registry;
        ASSERT_TRUE(registry.isOpen());
        auto key = registry.openKey(Hive::LocalMachine, audioKey);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->value("SpeakerSync")->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
        // Still 0 while the writer holds the lock: the registry was opened and read without being
        // stamped.
        EXPECT_EQ(applicationIdOf(databaseFile()), 0);
        ASSERT_TRUE(writer.exec("COMMIT"));
    }

    Registry registry;
    ASSERT_TRUE(registry.isOpen());
    // The lock is free now, so this second open has added the id; the checks after it show that
    // the old values and the writer's new key are still there.
    EXPECT_NE(applicationIdOf(databaseFile()), 0);
    auto desktop = registry.openKey(Hive::CurrentUser, "Control Panel\\Desktop");
    ASSERT_TRUE(desktop);
    const auto locale = desktop->value("ResourceLocale");
    ASSERT_TRUE(locale);
    EXPECT_EQ(std::string(locale->data.begin(), locale->data.end()), std::string("00000409\0", 9));
    EXPECT_TRUE(registry.openKey(Hive::CurrentUser, "New"));
    // A stamped file must also pass the checks of a further open, here while the first Registry is
    // still in use.
    Registry again;
    EXPECT_TRUE(again.isOpen());
}

// An empty file is what an interrupted creation leaves; it holds nothing to lose.
TEST(RegistryTest, AnEmptyFileBecomesARegistry)
{
    writeFile(databaseFile(), {});
    Registry registry;
    ASSERT_TRUE(registry.isOpen());
    auto key = registry.createKey(Hive::LocalMachine, audioKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->setDword("SpeakerSync", 1), RegStatus::Ok);
    // A non-zero id shows that the empty file was set up as a full registry, not merely tolerated.
    EXPECT_NE(applicationIdOf(databaseFile()), 0);
}

// The registry holds the user's settings: the database, its log and its index are created for
// the owner only, whatever the umask, and one made readable by others is narrowed when opened.
TEST(RegistryTest, TheDatabaseAndItsCompanionFilesAreTheOwnersOnly)
{
    // The umask belongs to the whole process, so the old one is kept here and put back at the end
    // for the tests that follow.
    const mode_t previous = ::umask(0);
    auto expectPrivate = [](const std::filesystem::path& file) {
        // SQLite keeps the -wal and -shm files beside the database while it is in use, so this has
        // to run while the Registry is still open.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            struct stat status {};
            ASSERT_EQ(::lstat((file.string() + suffix).c_str(), &status), 0) << suffix;
            // The mask 07777 also covers the set-id and sticky bits, so the mode must be exactly
            // 0600.
            EXPECT_EQ(status.st_mode & 07777, 0600u) << suffix;
        }
    };
    // With 0 and 022 a file made with loose permissions would stay readable by others. 0277 is the
    // opposite case: it cuts a requested 0600 down to 0400, so asking for the right mode at
    // creation is not enough.
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        ::umask(mask);
        // The mask appears in decimal, so the files are umask0.db, umask18.db and umask191.db.
        const auto file = testsupport::sandbox().base / ("umask" + std::to_string(mask) + ".db");
        Registry registry(file);
        ASSERT_TRUE(registry.isOpen());
        ASSERT_EQ(registry.createKey(Hive::LocalMachine, audioKey)->setDword("SpeakerSync", 1),
                  RegStatus::Ok);
        expectPrivate(file);
    }

    ::umask(0);
    makeRegistry(databaseFile());
    // Loosens the closed database to 0644, so the next open has to narrow an existing file and not
    // just create a private one.
    ASSERT_EQ(::chmod(databaseFile().c_str(), 0644), 0);
    Registry registry;
    ASSERT_TRUE(registry.isOpen());
    expectPrivate(databaseFile());
    ::umask(previous);
}

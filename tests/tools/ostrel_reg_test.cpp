/*
 * Starts the built ostrel-reg as a child process on a database file in the test sandbox and
 * compares its exit code, stdout and stderr with exact expectations. Most tests write with one run
 * and read with another, then open the same file through Registry to check the stored bytes apart
 * from the tool's own formatting. Two tests call the hex and dword parsers directly, without a
 * process. The runs share one pair of output files, so they must follow each other. Expected exit
 * codes are 0 for success, 1 for a refused command or a missing key or value, and 2 for a database
 * that cannot be used.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "hex_codec.h"
#include "platform/registry.h"
#include "sandbox.h"
#include "sqlite_direct.h"

// POSIX leaves this declaration to the program. posix_spawn takes the environment as an argument,
// and passing this one gives the child the variables the test process has at that moment.
extern char** environ;

using platform::Hive;
using platform::Registry;
using platform::RegStatus;
using platform::RegType;

namespace {

// The exit code stays -1 when the child could not be started or was ended by a signal, so neither
// can pass for one of the expected codes 0, 1 or 2.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, not as an error.
// UnusableDatabasesAreRefusedWithTheReason relies on this when it compares a path that does not
// exist before and after a run.
std::string readText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The tool and the Registry objects in the tests must open the same file, so both take the path
// from here.
std::filesystem::path databaseFile()
{
    return testsupport::sandbox().base / "reg.db";
}

// Runs the built ostrel-reg on the sandbox database; output goes through files so a long export
// can never fill a pipe nobody reads.
Result run(std::vector<std::string> args, bool withDatabase = true)
{
    // Both insertions go to the front, so the later one ends up first: {"query", key} becomes
    // program, --db, path, query, key. An option given by a test, such as --bogus, therefore
    // follows the --db pair.
    if (withDatabase)
        args.insert(args.begin(), {"--db", databaseFile().string()});
    const std::string program = std::string(OSTREL_BIN_DIR) + "/ostrel-reg";
    args.insert(args.begin(), program);
    // The pointers refer to the strings inside args, so args must not grow or change from here
    // until the child has been started.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    // The argument list carries no length; posix_spawn stops at this null pointer.
    argv.push_back(nullptr);

    // Each run reuses these two names and O_TRUNC drops the earlier output. The text is copied
    // into the result before returning, so earlier results stay valid.
    const auto outFile = testsupport::sandbox().base / "stdout.txt";
    const auto errFile = testsupport::sandbox().base / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The files are opened in the child, as its descriptors 1 and 2; the test's own output is not
    // redirected.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    Result result;
    // posix_spawn returns the error number instead of setting errno, and pid means something only
    // when it returns 0.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return result;
    int status = 0;
    // The files are read only after the child has ended, otherwise they could hold part of the
    // output. A child killed by a signal fails WIFEXITED and keeps the -1.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = readText(outFile);
    result.err = readText(errFile);
    return result;
}

// Counts newline characters, so "a" gives 0 and "a\n" gives 1. Expecting 1 therefore also demands
// that the message ends its line.
std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

TEST(HexCodecTest, ReadsWholeBytesAndRefusesAnythingElse)
{
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* text;
        // An empty list is a successful parse of no bytes, while nullopt is a refusal; the "" case
        // depends on the difference.
        std::optional<Bytes> bytes;
    };
    // Blanks, tabs and commas may stand between whole bytes only: "0aff\t00" passes, but "0 a" is
    // refused although it has two digits, because the blank splits a byte. "abc" leaves half a
    // byte over, and a 0x prefix is not taken here, unlike in parseDword.
    const Case cases[] = {
        {"0a ff 00", Bytes{0x0a, 0xff, 0x00}},
        {"0aff00", Bytes{0x0a, 0xff, 0x00}},
        {"0A,FF,00", Bytes{0x0a, 0xff, 0x00}},
        {" 0aff\t00 ", Bytes{0x0a, 0xff, 0x00}},
        {"", Bytes{}},
        {"0a f", std::nullopt},
        {"0 a", std::nullopt},
        {"abc", std::nullopt},
        {"0g", std::nullopt},
        {"0x0a", std::nullopt},
        {"0a-ff", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ostrelreg::parseHex(c.text), c.bytes);
    }
    // The separator goes between bytes only, with none at the end, and the digits come out in
    // lower case.
    EXPECT_EQ(ostrelreg::formatHex(Bytes{0x0a, 0xff, 0x00}, " "), "0a ff 00");
}

TEST(HexCodecTest, ReadsDwordsInDecimalOrHex)
{
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    // The limits are tested on both sides: 4294967295 is the largest 32-bit value, and 4294967296
    // must be refused instead of wrapping to 0. Signs and leading blanks are listed because the C
    // library's strtoul accepts them and would turn "-1" into a huge number.
    const Case cases[] = {
        {"42", 42u},
        {"0x2A", 42u},
        {"0", 0u},
        {"4294967295", 0xFFFFFFFFu},
        {"0xffffffff", 0xFFFFFFFFu},
        {"4294967296", std::nullopt},
        {"0x100000000", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {" 1", std::nullopt},
        {"1a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ostrelreg::parseDword(c.text), c.value);
    }
}

TEST(OstrelRegTest, BinaryValueRoundTrips)
{
    const std::string key = "HKLM\\Software\\Ostrel\\AC97 Audio";
    // All three spellings store the same three bytes, so each pass must print the same line. The
    // query uses lower case for key and value name, yet the output shows the name as it was first
    // written: lookup ignores case, storage keeps it.
    for (const char* written : {"0a ff 00", "0aff00", "0A,FF,00"}) {
        SCOPED_TRACE(written);
        ASSERT_EQ(run({"set", key, "Custom Properties", "REG_BINARY", written}).exitCode, 0);
        const auto shown = run({"query", "hklm\\software\\ostrel\\ac97 audio", "custom properties"});
        EXPECT_EQ(shown.exitCode, 0);
        EXPECT_EQ(shown.out, "    Custom Properties    REG_BINARY    0a ff 00\n");
    }
    // Reads the bytes through the library, so a mistake the tool made alike in writing and
    // printing would still show.
    Registry registry(databaseFile());
    const auto value =
        registry.openKey(Hive::LocalMachine, "Software\\Ostrel\\AC97 Audio")->value("Custom Properties");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, RegType::Binary);
    EXPECT_EQ(value->data, (std::vector<std::uint8_t>{0x0a, 0xff, 0x00}));
}

TEST(OstrelRegTest, DwordAndStringValuesAreStoredAsProgramsReadThem)
{
    // One command uses the long hive name and the other the short one, and the single query below
    // finds both values, so the two names lead to the same key.
    ASSERT_EQ(
        run({"set", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel Labs, Inc.", "DeviceID", "dword", "0x24158086"})
            .exitCode,
        0);
    ASSERT_EQ(run({"set", "HKLM\\SOFTWARE\\Ostrel Labs, Inc.", "ChipsetType", "sz", "Intel ICH"}).exitCode,
              0);
    const auto shown = run({"query", "HKLM\\SOFTWARE\\Ostrel Labs, Inc."});
    EXPECT_EQ(shown.exitCode, 0);
    // Without a value name the query prints the key first, with the short hive name. ChipsetType
    // was written second but is listed first, so the order is not that of writing.
    EXPECT_EQ(shown.out, "HKLM\\SOFTWARE\\Ostrel Labs, Inc.\n"
                         "    ChipsetType    REG_SZ    Intel ICH\n"
                         "    DeviceID    REG_DWORD    0x24158086\n");

    Registry registry(databaseFile());
    auto key = registry.openKey(Hive::LocalMachine, "SOFTWARE\\Ostrel Labs, Inc.");
    ASSERT_TRUE(key);
    // A dword is stored with its lowest byte first: 0x24158086 becomes 86 80 15 24.
    EXPECT_EQ(key->value("DeviceID")->data, (std::vector<std::uint8_t>{0x86, 0x80, 0x15, 0x24}));
    // The explicit length of 10 keeps the zero in the string: nine characters plus the terminator
    // that is stored with REG_SZ data. Without the length the constructor would stop at that zero.
    const std::string text("Intel ICH\0", 10);
    const auto stored = key->value("ChipsetType")->data;
    EXPECT_EQ(std::string(stored.begin(), stored.end()), text);
}

TEST(OstrelRegTest, MalformedInputIsRefusedWithNothingStored)
{
    const std::string key = "HKLM\\Software\\Ostrel\\AC97 Audio";
    // Each entry has one fault: half a byte, non-hex digits, a dword one above the maximum, a
    // negative dword, a type or hive the tool does not take, an empty key name between two
    // backslashes, a value directly on a hive, missing data, a missing key, an unknown command and
    // an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {"set", key, "Custom Properties", "REG_BINARY", "0a f"},
        {"set", key, "Custom Properties", "binary", "0a ff zz"},
        {"set", key, "SpeakerSync", "REG_DWORD", "4294967296"},
        {"set", key, "SpeakerSync", "dword", "-1"},
        {"set", key, "SpeakerSync", "REG_MULTI_SZ", "x"},
        {"set", "HKCR\\Software", "x", "sz", "x"},
        {"set", "HKLM\\Software\\\\Ostrel", "x", "sz", "x"},
        {"set", "HKLM", "x", "sz", "x"},
        {"set", key, "x", "sz"},
        {"query"},
        {"frobnicate", key},
        {"--bogus", "query", key},
    };
    for (const auto& args : cases) {
        // {"query"} has a single element, so args[1] may be read only after the size check.
        SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : "") + " " + args.back());
        const auto result = run(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(lineCount(result.err), 1u) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
    // Keys without values are exported too, so empty output shows that no refused set left even a
    // bare key behind. Exporting an empty registry counts as success.
    const auto exported = run({"export"});
    EXPECT_EQ(exported.exitCode, 0);
    EXPECT_EQ(exported.out, "");
}

TEST(OstrelRegTest, MissingKeysAndValuesExitWithOne)
{
    // Creates the database and one key first, so the failures below come from the names asked for
    // and not from an empty registry.
    ASSERT_EQ(run({"set", "HKCU\\Control Panel\\Desktop", "x", "sz", "1"}).exitCode, 0);
    // The third entry asks HKLM for a path that exists only under HKCU, so a lookup that ignored
    // the hive would wrongly succeed.
    const std::vector<std::vector<std::string>> cases = {
        {"query", "HKCU\\Control Panel\\Nowhere"},
        {"query", "HKCU\\Control Panel\\Desktop", "ResourceLocale"},
        {"query", "HKLM\\Control Panel\\Desktop"},
        {"delete", "HKCU\\Control Panel\\Desktop", "ResourceLocale"},
        {"delete", "HKCU\\Control Panel\\Nowhere"},
        {"export", "HKCU\\Nowhere"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const auto result = run(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(lineCount(result.err), 1u) << result.err;
    }
    // These deletions come last because the cases above need the Desktop key. "X" removes the
    // value stored as "x", and deleting "control panel" takes its subkey Desktop along, which the
    // final query confirms.
    EXPECT_EQ(run({"delete", "HKCU\\Control Panel\\Desktop", "X"}).exitCode, 0);
    EXPECT_EQ(run({"query", "HKCU\\Control Panel\\Desktop", "x"}).exitCode, 1);
    EXPECT_EQ(run({"delete", "HKCU\\control panel"}).exitCode, 0);
    EXPECT_EQ(run({"query", "HKCU\\Control Panel\\Desktop"}).exitCode, 1);
}

TEST(OstrelRegTest, ExportListsSectionsInRegeditForm)
{
    {
        // The enclosing braces close this connection before the tool runs, so the export shows
        // what the file holds.
        Registry registry(databaseFile());
        auto audio = registry.createKey(Hive::LocalMachine, "Software\\Ostrel\\AC97 Audio");
        ASSERT_TRUE(audio);
        ASSERT_EQ(audio->setDword("SpeakerSync", 42), RegStatus::Ok);
        const std::uint8_t record[] = {0x0a, 0xff};
        ASSERT_EQ(audio->set("Custom Properties", RegType::Binary, record), RegStatus::Ok);
        // Contains both characters that need escaping: C:\Say "hi" must come out with each
        // backslash and each quote preceded by a backslash.
        ASSERT_EQ(audio->setString("Path", "C:\\Say \"hi\""), RegStatus::Ok);
        // The empty name is the key's default value, which the export writes as @ and without
        // quotes.
        ASSERT_EQ(audio->setString("", "default"), RegStatus::Ok);
        // Data that text or dword form would misrepresent is shown as typed hex.
        const std::uint8_t twoStrings[] = {'a', 0, 'b', 0};
        // A zero in the middle would cut the text after "a". The typed form hex(1) keeps all four
        // bytes, with the type's number in the parentheses.
        ASSERT_EQ(audio->set("Odd Text", RegType::Sz, twoStrings), RegStatus::Ok);
        const std::uint8_t shortDword[] = {1, 2};
        // Two bytes cannot fill the eight digits of the dword form, so hex(4) shows just what is
        // stored.
        ASSERT_EQ(audio->set("Short", RegType::Dword, shortDword), RegStatus::Ok);
        auto brantel = registry.createKey(Hive::LocalMachine, "Software\\Ostrel\\AC97 Audio\\Brantel");
        ASSERT_EQ(brantel->set("ShowIcon", RegType::Binary, std::span<const std::uint8_t>(record, 1)),
                  RegStatus::Ok);
        ASSERT_TRUE(registry.createKey(Hive::CurrentUser, "Control Panel\\Desktop"));
    }
    const auto whole = run({"export"});
    EXPECT_EQ(whole.exitCode, 0);
    // Parents come before their subkeys, HKLM before HKCU, and a blank line ends each section,
    // even an empty one. Software, Ostrel and Control Panel appear although only deeper paths were
    // created. The dword 42 is written as 0000002a.
    EXPECT_EQ(whole.out, "[HKLM\\Software]\n"
                         "\n"
                         "[HKLM\\Software\\Ostrel]\n"
                         "\n"
                         "[HKLM\\Software\\Ostrel\\AC97 Audio]\n"
                         "@=\"default\"\n"
                         "\"Custom Properties\"=hex:0a,ff\n"
                         "\"Odd Text\"=hex(1):61,00,62,00\n"
                         "\"Path\"=\"C:\\\\Say \\\"hi\\\"\"\n"
                         "\"Short\"=hex(4):01,02\n"
                         "\"SpeakerSync\"=dword:0000002a\n"
                         "\n"
                         "[HKLM\\Software\\Ostrel\\AC97 Audio\\Brantel]\n"
                         "\"ShowIcon\"=hex:0a\n"
                         "\n"
                         "[HKCU\\Control Panel]\n"
                         "\n"
                         "[HKCU\\Control Panel\\Desktop]\n"
                         "\n");

    // The path is typed in lower case but the heading shows the stored spelling. Only the named
    // key is listed, without its parents.
    const auto part = run({"export", "HKLM\\software\\ostrel\\ac97 audio\\brantel"});
    EXPECT_EQ(part.exitCode, 0);
    EXPECT_EQ(part.out, "[HKLM\\Software\\Ostrel\\AC97 Audio\\Brantel]\n\"ShowIcon\"=hex:0a\n\n");
    EXPECT_EQ(run({"export", "HKCU"}).out, "[HKCU\\Control Panel]\n\n[HKCU\\Control Panel\\Desktop]\n\n");
}

TEST(OstrelRegTest, DamagedDatabaseExitsWithTwoAndIsLeftAlone)
{
    // A real SQLite file begins with a fixed text header, so 3000 letters cannot be taken for a
    // database.
    const std::string garbage(3000, 'Z');
    {
        std::ofstream out(databaseFile(), std::ios::binary);
        out << garbage;
    }
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"query", "HKLM\\Software"}, {"set", "HKLM\\Software", "x", "dword", "1"}, {"export"}}) {
        SCOPED_TRACE(args[0]);
        const auto result = run(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(lineCount(result.err), 1u) << result.err;
    }
    // Compares the whole content, so a set that repaired or replaced the damaged file would fail
    // here.
    EXPECT_EQ(readText(databaseFile()), garbage);
}

TEST(OstrelRegTest, HelpVersionAndTheSystemDatabase)
{
    const auto help = run({"--help"}, false);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: ostrel-reg"), std::string::npos);
    const auto version = run({"--version"}, false);
    EXPECT_EQ(version.exitCode, 0);
    // rfind with position 0 tests only the start of the text, so this checks the prefix.
    EXPECT_EQ(version.out.rfind("ostrel-reg ", 0), 0u);
    EXPECT_EQ(run({}, false).exitCode, 1);

    // Without --db the tool works on the registry every program of the suite uses.
    ASSERT_EQ(run({"set", "HKLM\\Software\\Ostrel\\AC97 Audio", "SpeakerSync", "dword", "1"}, false).exitCode,
              0);
    // Built without a path, so it opens the default database; finding the value there proves the
    // tool chose the same one.
    Registry registry;
    auto key = registry.openKey(Hive::LocalMachine, "Software\\Ostrel\\AC97 Audio");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->value("SpeakerSync")->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
}

// A process holding the write lock (here a plain connection in the middle of a transaction) must
// not keep anyone from reading: query and export show the last committed state at once.
TEST(OstrelRegTest, ReadingDoesNotWaitForAWriter)
{
    // This value has to be committed before the writer starts, so that there is an older state for
    // the readers to see.
    ASSERT_EQ(run({"set", "HKLM\\Software\\Ostrel\\AC97 Audio", "SpeakerSync", "dword", "1"}).exitCode, 0);
    testsupport::DirectConnection writer(databaseFile());
    // BEGIN IMMEDIATE takes the write lock at once instead of at the first change. The uncommitted
    // data is 2, lowest byte first, so an output of 1 can only come from the committed state.
    ASSERT_TRUE(writer.exec("BEGIN IMMEDIATE; UPDATE reg_values SET data = x'02000000'")) << writer.error();

    const auto shown = run({"query", "HKLM\\Software\\Ostrel\\AC97 Audio", "SpeakerSync"});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out, "    SpeakerSync    REG_DWORD    0x1\n");
    const auto exported = run({"export"});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_NE(exported.out.find("\"SpeakerSync\"=dword:00000001"), std::string::npos);
    // COMMIT fails when no transaction is open, so success shows that the writer held its
    // transaction through both reads.
    EXPECT_TRUE(writer.exec("COMMIT"));
}

// A database that cannot be used is named in the message with the reason, and nothing is
// created or changed: no folders for a mistyped path, no tables in another program's file.
TEST(OstrelRegTest, UnusableDatabasesAreRefusedWithTheReason)
{
    const auto base = testsupport::sandbox().base;
    ASSERT_TRUE(testsupport::execOnce(base / "other.db", "CREATE TABLE settings (name TEXT, value TEXT)"));
    {
        // Lets the library create a proper registry file and close it; raising user_version
        // afterwards then makes the version the reason for refusal.
        Registry newer(base / "newer.db");
        ASSERT_TRUE(newer.isOpen());
    }
    ASSERT_TRUE(testsupport::execOnce(base / "newer.db", "PRAGMA user_version=2"));
    struct Case {
        std::filesystem::path file;
        const char* reason;
    };
    const Case cases[] = {
        {base / "missing" / "folder" / "reg.db", "its folder does not exist"},
        {base / "other.db", "it is not a registry database"},
        {base / "newer.db", "it was written by a newer version of the registry"},
    };
    for (const auto& c : cases) {
        for (const auto& command : std::vector<std::vector<std::string>>{
                 {"query", "HKLM\\Software"}, {"set", "HKLM\\Software", "x", "dword", "1"}}) {
            SCOPED_TRACE(c.file.string() + " " + command[0]);
            // For the path in a missing folder this is empty both times, so the exists() check at
            // the end is what catches a created folder.
            const auto before = readText(c.file);
            std::vector<std::string> args{"--db", c.file.string()};
            args.insert(args.end(), command.begin(), command.end());
            // The arguments already carry a --db pair, so run() must not add its own.
            const auto result = run(args, false);
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_EQ(result.err, "ostrel-reg: cannot open the registry database \"" + c.file.string() +
                                      "\": " + c.reason + "\n");
            EXPECT_EQ(readText(c.file), before);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(base / "missing"));
}

// Whatever the user typed is quoted in a message only by its start, and on one line: a huge or
// multi-line argument cannot bury the message.
TEST(OstrelRegTest, MessagesQuoteOnlyTheStartOfWhatWasTyped)
{
    const std::string key = "HKLM\\Software\\Ostrel\\AC97 Audio";
    ASSERT_EQ(run({"set", key, "SpeakerSync", "dword", "1"}).exitCode, 0);
    const std::string huge(10000, 'k');
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        // Only the case that brings its own --db turns this off.
        bool withDatabase = true;
    };
    // The long text is tried in each place an argument can take: key, value name, data, type,
    // command, option and database path. The last entry holds a line feed and a carriage return,
    // which would break the message if copied as typed.
    const Case cases[] = {
        {{"query", "HKLM\\" + huge}, 1},
        {{"query", key, huge}, 1},
        {{"query", "HKLM\\Software\\" + huge.substr(0, 200)}, 1},
        {{"set", key, "v", "dword", huge}, 1},
        {{"set", key, "v", huge, "1"}, 1},
        {{huge, key}, 1},
        {{"--" + huge, "query", key}, 1},
        {{"--db", testsupport::sandbox().base.string() + "/" + huge + "/reg.db", "query", key}, 2, false},
        {{"query", "HKLM\\Soft\nware\rkey"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0].substr(0, 20) + " " + (c.args.size() > 1 ? c.args[1].substr(0, 40) : ""));
        const auto result = run(c.args, c.withDatabase);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(lineCount(result.err), 1u) << result.err.substr(0, 300);
        // The 200-letter key name alone would reach this limit if it were quoted whole.
        EXPECT_LT(result.err.size(), 200u) << result.err.substr(0, 300);
    }
    // The start is there to recognise the argument by.
    EXPECT_NE(run({"query", key, huge}).err.find("\"" + huge.substr(0, 40)), std::string::npos);
}

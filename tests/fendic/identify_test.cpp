/*
 * Checks that fendic, run over a made-up PCI tree, records the right controller id and chipset
 * name in the registry database. A test writes functions under the sandbox with writePciTree,
 * calls fendic::run in this process or starts the built program through runProgram, then reads the
 * two values back with expectRecorded. The tree and the database live in sandbox folders that
 * persist between runs inside one test, so tests that run more than once clear them in between.
 * The last test spoils the database in several ways and checks the exit status, the message and
 * that the file's bytes stay the same.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "identify.h"
#include "iovex/probe.h"
#include "pci_tree.h"
#include "platform/registry.h"
#include "sandbox.h"
#include "sqlite_direct.h"

using testsupport::PciFunction;

namespace {

std::filesystem::path pciRoot()
{
    return testsupport::sandbox().base / "pci";
}

// An empty optional means that the value, or the whole key, is absent.
struct Recorded {
    std::optional<platform::RegValue> deviceId, chipsetType;
};

Recorded readBack()
{
    // A Registry opened here for each check reads what was stored, independently of the object
    // that wrote it.
    platform::Registry registry;
    auto key = registry.openKey(platform::Hive::LocalMachine, "SOFTWARE\\Ostrel Labs, Inc.");
    if (!key)
        return {};
    return {key->value("DeviceID"), key->value("ChipsetType")};
}

// The ASSERT lines return from this helper and not from the calling test, which carries on after a
// missing value.
void expectRecorded(std::uint32_t id, std::string_view type)
{
    auto r = readBack();
    ASSERT_TRUE(r.deviceId);
    ASSERT_TRUE(r.chipsetType);
    EXPECT_EQ(r.deviceId->type, platform::RegType::Dword);
    // The number is stored low byte first: 0x24858086 becomes 86 80 85 24.
    EXPECT_EQ(r.deviceId->data, (std::vector<std::uint8_t>{std::uint8_t(id), std::uint8_t(id >> 8),
                                                           std::uint8_t(id >> 16), std::uint8_t(id >> 24)}));
    EXPECT_EQ(r.chipsetType->type, platform::RegType::Sz);
    std::vector<std::uint8_t> text(type.begin(), type.end());
    text.push_back(0); // stored with its terminating zero
    EXPECT_EQ(r.chipsetType->data, text);
}

// Filler that must not be taken for a sound controller; a tree with nothing else is recorded as
// UNKNOWN.
const PciFunction kHostBridge{0, 0, 0, 0x71908086};

// The bytes of `file`; empty when it is not a regular file.
std::string readText(const std::filesystem::path& file)
{
    if (!std::filesystem::is_regular_file(file))
        return {};
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ProgramResult {
    // Stays -1 when the program did not exit normally, for example when a signal ended it.
    int exitCode = -1;
    std::string err;
};

// Runs the built fendic over the sandbox's PCI tree with the system root `root`.
ProgramResult runProgram(const std::filesystem::path& root)
{
    const auto errFile = testsupport::sandbox().base / "stderr.txt";
    // The variables are set on the command itself, so they reach the child and leave this
    // process's environment alone. The single quotes keep paths with spaces whole, but a path must
    // not contain a quote itself.
    const std::string command = "OSTREL_ROOT='" + root.string() + "' OSTREL_PCI_ROOT='" + pciRoot().string() +
                                "' '" + OSTREL_BIN_DIR + "/fendic' 2>'" + errFile.string() + "'";
    // std::system hands back just a wait status, so standard error goes through a file.
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(errFile)};
}

} // namespace

TEST(FendicTest, RecordsTheFirstCandidatePresent)
{
    struct Case {
        const char* name;
        std::vector<PciFunction> tree;
        std::uint32_t id;
        const char* type;
    };
    // An id is the device number times 0x10000 plus the vendor number. The last case swaps the
    // vendors of two candidates, which shows that both halves have to match in the same function.
    const Case cases[] = {
        {"ICH4 alone",
         {kHostBridge, {0, 0x1f, 5, 0x24C58086}, {0, 0x1f, 6, 0x24858086}},
         0x24858086,
         "INTEL ICHX"},
        // The VIA function comes first in search order, the ICH2 first in the candidate table.
        {"two controllers: the earlier candidate",
         {{0, 0x11, 5, 0x30591106}, {3, 0, 0, 0x24458086}},
         0x24458086,
         "INTEL ICHX"},
        {"VIA 686", {kHostBridge, {0, 0x07, 5, 0x30581106}}, 0x30581106, "VIA 686X/8231"},
        {"SiS 7012", {{0, 2, 7, 0x70121039}}, 0x70121039, "SIS 7012"},
        {"ALi 5451 on a later bus", {kHostBridge, {5, 4, 0, 0x545110B9}}, 0x545110B9, "ALI 5451"},
        {"only SiS 7018 is not a candidate", {kHostBridge, {0, 2, 7, 0x70181039}}, 0, "UNKNOWN"},
        {"only ICH4 24C5 is not a candidate", {kHostBridge, {0, 0x1f, 5, 0x24C58086}}, 0, "UNKNOWN"},
        {"no controller at all", {kHostBridge}, 0, "UNKNOWN"},
        {"the vendor of one and the device of another",
         {{0, 1, 0, 0x30598086}, {0, 2, 0, 0x24451106}},
         0,
         "UNKNOWN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // writePciTree adds to whatever is there, so controllers of the previous case would
        // otherwise remain. Clearing the system root as well keeps an old record from passing for
        // a new one.
        std::filesystem::remove_all(pciRoot());
        std::filesystem::remove_all(testsupport::sandbox().root);
        testsupport::writePciTree(pciRoot(), c.tree);
        EXPECT_EQ(fendic::run(pciRoot(), std::cerr), 0);
        expectRecorded(c.id, c.type);
    }
}

TEST(FendicTest, WithoutAPciTreeEveryCandidateIsAbsent)
{
    // A missing tree is not a failure: the run returns 0 and still writes the id 0 and UNKNOWN.
    EXPECT_EQ(fendic::run(pciRoot() / "missing", std::cerr), 0);
    expectRecorded(0, "UNKNOWN");
}

TEST(FendicTest, TheWin9xFamilyWritesNothing)
{
    // This id is a candidate that is recorded under the default version, so the absent database
    // below is due to the version string and not to an empty search.
    testsupport::writePciTree(pciRoot(), {{0, 0x1f, 5, 0x24158086}});
    ::setenv("OSTREL_OS_VERSION", "4.10.2222 9x", 1);
    EXPECT_EQ(fendic::run(pciRoot(), std::cerr), 0);
    EXPECT_FALSE(std::filesystem::exists(testsupport::sandbox().root / "registry.db"));
}

TEST(FendicTest, ARunReplacesAnEarlierRecord)
{
    testsupport::writePciTree(pciRoot(), {{0, 0x1f, 5, 0x24158086}});
    fendic::run(pciRoot(), std::cerr);
    expectRecorded(0x24158086, "INTEL ICHX");
    // Without this the first controller would still be in the tree beside the second.
    std::filesystem::remove_all(pciRoot());
    testsupport::writePciTree(pciRoot(), {{0, 0x11, 5, 0x30591106}});
    fendic::run(pciRoot(), std::cerr);
    expectRecorded(0x30591106, "VIA 8233");
}

// A probe that has already found something answers that function's id for every absent
// candidate; only a candidate's own id counts as present.
TEST(FendicTest, AnAnswerOfAnotherIdCountsAsAbsent)
{
    testsupport::writePciTree(pciRoot(), {{0, 2, 7, 0x70181039}});
    auto probe = iovex::loadProbe(pciRoot());
    ASSERT_TRUE(probe);
    // This find makes 0x70181039 the probe's recorded function, which sets up the foreign answer
    // below.
    ASSERT_EQ(probe->query(0x70181039), 0x70181039u);
    std::uint32_t answer = 0;
    // True means that the probe answered, not that the id is present; the caller has to compare
    // the answer with the id it asked for.
    ASSERT_TRUE(fendic::queryPciId(*probe, 0x24158086, answer));
    EXPECT_EQ(answer, 0x70181039u);
    EXPECT_EQ(fendic::identifyChipset(probe.get()).type, "UNKNOWN");
    // A null probe is accepted and gives the same result as a machine without a candidate.
    EXPECT_EQ(fendic::identifyChipset(nullptr).pciId, 0u);
}

TEST(FendicTest, TheProgramRecordsTheMachinesController)
{
    // Goes through the real executable, so the environment variables and the exit status are
    // covered too, which the calls to fendic::run leave out.
    testsupport::writePciTree(pciRoot(), {kHostBridge, {0, 0x1f, 5, 0x24858086}});
    const auto result = runProgram(testsupport::sandbox().root);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    expectRecorded(0x24858086, "INTEL ICHX");
}

// The tool shows nothing, but a record it could not write is not passed off as done: the exit
// status says so and standard error says why. The ways are ones that stop root as well as a user
// (permission bits would not): a registry that cannot be opened, or one whose tables cannot be
// written.
TEST(FendicTest, ARegistryThatCannotBeWrittenFailsTheRun)
{
    // The tree holds a valid candidate, so the run gets as far as having something to record.
    testsupport::writePciTree(pciRoot(), {kHostBridge, {0, 0x1f, 5, 0x24858086}});
    const auto base = testsupport::sandbox().base;
    const auto root = testsupport::sandbox().root;
    const auto database = root / "registry.db";
    struct Case {
        const char* name;
        std::filesystem::path root;
        // Runs after the system root has been emptied and recreated, and before the database is
        // read for comparison.
        std::function<void()> prepare;
        const char* reason;
    };
    const Case cases[] = {
        {"the system root is a regular file", base / "root-file",
         [&] { std::ofstream(base / "root-file") << "not a folder"; }, "its folder does not exist"},
        {"the database is a folder", root, [&] { std::filesystem::create_directory(database); },
         "it could not be opened or read"},
        {"the database belongs to another program", root,
         [&] { testsupport::execOnce(database, "CREATE TABLE settings (name TEXT, value TEXT)"); },
         "it is not a registry database"},
        // The header and table list read, so the database opens; every table page is overwritten,
        // so creating the key fails.
        {"the tables are damaged", root,
         [&] {
             {
                 // The inner block closes the registry before the file is read and overwritten.
                 platform::Registry registry;
                 registry.createKey(platform::Hive::LocalMachine, "Software");
             }
             auto bytes = readText(database);
             // At SQLite's default page size the first 4096 bytes are page 1, which holds the
             // header and the table list and is kept.
             std::fill(bytes.begin() + 4096, bytes.end(), '\xA5');
             std::ofstream(database, std::ios::binary | std::ios::trunc) << bytes;
         },
         "writing to it failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        c.prepare();
        // readText gives an empty string for a folder or a missing file, so in those cases the
        // later comparison shows that no database with content has appeared.
        const auto before = readText(database);
        const auto result = runProgram(c.root);
        EXPECT_EQ(result.exitCode, fendic::exitRegistryFailure);
        EXPECT_EQ(result.err, "fendic: cannot record the controller in the registry database \"" +
                                  (c.root / "registry.db").string() + "\": " + c.reason + "\n");
        EXPECT_EQ(readText(database), before);
    }
}

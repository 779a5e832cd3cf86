#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <optional>

#include "identify.h"
#include "iovex/probe.h"
#include "pci_tree.h"
#include "platform/registry.h"
#include "sandbox.h"

using testsupport::PciFunction;

namespace {

std::filesystem::path pciRoot()
{
    return testsupport::sandbox().base / "pci";
}

struct Recorded {
    std::optional<platform::RegValue> deviceId, chipsetType;
};

Recorded readBack()
{
    platform::Registry registry;
    auto key = registry.openKey(platform::Hive::LocalMachine, "SOFTWARE\\Ostrel Labs, Inc.");
    if (!key)
        return {};
    return {key->value("DeviceID"), key->value("ChipsetType")};
}

void expectRecorded(std::uint32_t id, std::string_view type)
{
    auto r = readBack();
    ASSERT_TRUE(r.deviceId);
    ASSERT_TRUE(r.chipsetType);
    EXPECT_EQ(r.deviceId->type, platform::RegType::Dword);
    EXPECT_EQ(r.deviceId->data, (std::vector<std::uint8_t>{std::uint8_t(id), std::uint8_t(id >> 8),
                                                           std::uint8_t(id >> 16), std::uint8_t(id >> 24)}));
    EXPECT_EQ(r.chipsetType->type, platform::RegType::Sz);
    std::vector<std::uint8_t> text(type.begin(), type.end());
    text.push_back(0); // stored with its terminating zero
    EXPECT_EQ(r.chipsetType->data, text);
}

const PciFunction kHostBridge{0, 0, 0, 0x71908086};

} // namespace

TEST(FendicTest, RecordsTheFirstCandidatePresent)
{
    struct Case {
        const char* name;
        std::vector<PciFunction> tree;
        std::uint32_t id;
        const char* type;
    };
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
        std::filesystem::remove_all(pciRoot());
        std::filesystem::remove_all(testsupport::sandbox().root);
        testsupport::writePciTree(pciRoot(), c.tree);
        EXPECT_EQ(fendic::run(pciRoot(), std::cerr), 0);
        expectRecorded(c.id, c.type);
    }
}

TEST(FendicTest, WithoutAPciTreeEveryCandidateIsAbsent)
{
    EXPECT_EQ(fendic::run(pciRoot() / "missing", std::cerr), 0);
    expectRecorded(0, "UNKNOWN");
}

TEST(FendicTest, TheWin9xFamilyWritesNothing)
{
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
    ASSERT_EQ(probe->query(0x70181039), 0x70181039u);
    std::uint32_t answer = 0;
    ASSERT_TRUE(fendic::queryPciId(*probe, 0x24158086, answer));
    EXPECT_EQ(answer, 0x70181039u);
    EXPECT_EQ(fendic::identifyChipset(probe.get()).type, "UNKNOWN");
    EXPECT_EQ(fendic::identifyChipset(nullptr).pciId, 0u);
}

TEST(FendicTest, TheProgramRecordsTheMachinesController)
{
    testsupport::writePciTree(pciRoot(), {kHostBridge, {0, 0x1f, 5, 0x24858086}});
    std::string command = "OSTREL_PCI_ROOT='" + pciRoot().string() + "' '" + OSTREL_BIN_DIR + "/fendic'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    expectRecorded(0x24858086, "INTEL ICHX");
}

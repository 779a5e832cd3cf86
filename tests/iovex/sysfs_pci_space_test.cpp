#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <array>

#include "iovex/pci_space.h"
#include "iovex/probe.h"
#include "pci_tree.h"
#include "sandbox.h"

using testsupport::PciFunction;

namespace {

std::filesystem::path pciRoot()
{
    return testsupport::sandbox().base / "pci";
}

std::array<std::uint8_t, 4> firstBytes(iovex::PciSpace& space, unsigned bus, unsigned dev, unsigned fn,
                                       std::size_t& n)
{
    std::array<std::uint8_t, 4> bytes{};
    n = space.read(bus, {dev, fn}, bytes);
    return bytes;
}

} // namespace

TEST(SysfsPciSpaceTest, FolderNamesGiveTheAddress)
{
    testsupport::writePciTree(pciRoot(), {
                                             {0, 0x1f, 5, 0x24458086},
                                             {0x2a, 0x0c, 7, 0x30591106},
                                             {0, 0x02, 0, 0x70121039, 0, 256, 1}, // domain 1
                                         });
    // Names that are not functions are ignored rather than misread.
    for (const char* junk :
         {"0000:00:20.0", "0000:00:1f.8", "0000:0g:00.0", "00000:00:00.0", "devices", "0000:01:00.0x"})
        std::filesystem::create_directories(pciRoot() / junk);
    auto space = iovex::openSysfsPciSpace(pciRoot());
    ASSERT_TRUE(space);

    std::size_t n = 0;
    EXPECT_EQ(firstBytes(*space, 0, 0x1f, 5, n), (std::array<std::uint8_t, 4>{0x86, 0x80, 0x45, 0x24}));
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(firstBytes(*space, 0x2a, 0x0c, 7, n), (std::array<std::uint8_t, 4>{0x06, 0x11, 0x59, 0x30}));
    // An absent function on an existing bus reads as all-ones; a missing bus reads nothing.
    EXPECT_EQ(firstBytes(*space, 0, 0x02, 0, n), (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(n, 4u);
    firstBytes(*space, 1, 0, 0, n);
    EXPECT_EQ(n, 0u) << "only domain 0 is addressed; bus 1 has nothing there";
    firstBytes(*space, 0x20, 0, 0, n);
    EXPECT_EQ(n, 0u);
}

TEST(SysfsPciSpaceTest, BytesTheFileDoesNotHoldReadAsOnes)
{
    // An unprivileged reader gets only the first 64 bytes from the kernel.
    const PciFunction shortConfig{0, 3, 0, 0x24158086, 0x11, 64};
    testsupport::writePciTree(pciRoot(), {shortConfig});
    auto space = iovex::openSysfsPciSpace(pciRoot());
    ASSERT_TRUE(space);
    std::array<std::uint8_t, 256> config{};
    EXPECT_EQ(space->read(0, {3, 0}, config), 256u);
    EXPECT_EQ(config[0x3F], std::uint8_t(0x3F + 0x11));
    EXPECT_EQ(config[0x40], 0xFF);
    EXPECT_EQ(config[0xFF], 0xFF);
}

TEST(SysfsPciSpaceTest, UnreadableOrOddConfigFilesNeitherHangNorHideTheBus)
{
    testsupport::writePciTree(pciRoot(), {{0, 0x1f, 5, 0x24458086}});
    // A FIFO where a config file should be would block an ordinary open.
    std::filesystem::create_directories(pciRoot() / "0000:00:01.0");
    ASSERT_EQ(::mkfifo((pciRoot() / "0000:00:01.0" / "config").c_str(), 0600), 0);
    // A function folder without a config file.
    std::filesystem::create_directories(pciRoot() / "0000:00:02.0");

    auto probe = iovex::loadProbe(pciRoot());
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->query(0x24458086), 0x24458086u) << "the bus must still be searched past the odd entries";
}

TEST(SysfsPciSpaceTest, NoTreeMeansNoProbe)
{
    EXPECT_EQ(iovex::loadProbe(pciRoot() / "missing"), nullptr);
    std::filesystem::create_directories(pciRoot());
    std::ofstream(pciRoot() / "file") << "x";
    EXPECT_EQ(iovex::loadProbe(pciRoot() / "file"), nullptr);
    // An empty tree is a machine without PCI functions: the probe loads and finds nothing.
    auto probe = iovex::loadProbe(pciRoot());
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->query(0x24458086), 0u);
}

TEST(SysfsPciSpaceTest, RootComesFromTheEnvironment)
{
    ::unsetenv("OSTREL_PCI_ROOT");
    EXPECT_EQ(iovex::defaultPciRoot(), "/sys/bus/pci/devices");
    ::setenv("OSTREL_PCI_ROOT", "/tmp/x", 1);
    EXPECT_EQ(iovex::defaultPciRoot(), "/tmp/x");
    ::unsetenv("OSTREL_PCI_ROOT");
}

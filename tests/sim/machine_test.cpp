// Machine descriptions: every shipped machine loads, and a malformed one is refused with the
// line the author has to fix.

#include <fstream>

#include <gtest/gtest.h>

#include "model_support.h"
#include "sandbox.h"
#include "sim/machine.h"

namespace {

using modeltest::machinesDir;

// The loop walks the machines folder rather than a fixed list, so a machine added there is covered
// without a change here. Entries with another extension are passed over and not counted.
TEST(Machine, EveryShippedMachineLoads)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(machinesDir())) {
        if (entry.path().extension() != ".json")
            continue;
        ++count;
        sim::LoadError error;
        auto machine = sim::loadMachine(entry.path(), error);
        EXPECT_TRUE(machine) << error.message();
        // EXPECT_TRUE lets the test go on after a failure, so the result is checked again before
        // it is dereferenced. One bad machine is then reported without hiding those after it.
        if (machine) {
            EXPECT_EQ(machine->name, entry.path().stem().string()) << "name and file name should agree";
        }
    }
    // Without a floor the test would pass on an empty folder, where the loop body does not run.
    // Removing machines until fewer than nine are left needs this number changed.
    EXPECT_GE(count, 9);
}

TEST(Machine, DefaultIsASixChannelCodecOnTheFirstControllerWithWaveAndTopology)
{
    auto machine = modeltest::shippedMachine("default");
    // ASSERT rather than EXPECT, because devices[0] must not be reached when the list is empty.
    ASSERT_EQ(machine.devices.size(), 1u);
    const auto& device = machine.devices[0];
    EXPECT_EQ(device.instanceId, "PCI\\VEN_8086&DEV_2415&SUBSYS_00000000&REV_01\\3&13C0B0C5&0&FD");
    ASSERT_EQ(device.interfaces.size(), 2u);
    EXPECT_EQ(sim::interfacePath(device, device.interfaces[0]),
              "\\\\?\\PCI#VEN_8086&DEV_2415&SUBSYS_00000000&REV_01#3&13C0B0C5&0&FD#"
              "{6994AD04-93EF-11D0-A3CC-00A0C9223196}\\WAVE");
    EXPECT_EQ(device.interfaces[1].reference, "TOPOLOGY");
    EXPECT_EQ(device.interfaces[1].classGuid, sim::kAudioInterfaceClass);
    EXPECT_EQ(device.driver.codecVendorId[0], 0x5A51);
    // The mask drops the low four bits, so a second vendor word from 0x4720 to 0x472F passes.
    EXPECT_EQ(device.driver.codecVendorId[1] & 0xFFF0, 0x4720);
    // 0x3F has six bits set, one for each of the six channels.
    EXPECT_EQ(device.driver.speakerMask, 0x3Fu);
    EXPECT_TRUE(device.driver.hasEqualizer);
    EXPECT_FALSE(device.driver.listenerReadFails);
    EXPECT_EQ(device.driver.spdifLockedStatus, 0x42000000u);
}

TEST(Machine, UnsaidFieldsKeepTheirDefaultsAndHexAndDecimalAgree)
{
    sim::LoadError error;
    auto machine = sim::parseMachine(R"({"devices": [{"instanceId": "X\\1", "driver": {"speakerMask": "0x33",
        "spdifStatus": 1107296256, "codecVendorId": [23121, "0x4720", "0"]}}]})",
                                     "inline", error);
    // "0" is not a hex string; the whole description is refused.
    EXPECT_FALSE(machine);
    // The same text with the number 0 in place of the string "0" is accepted. The decimal members
    // are the hex values checked below: 23121 is 0x5A51 and 1107296256 is 0x42000000, so both
    // notations must fill a field alike.
    machine = sim::parseMachine(R"({"devices": [{"instanceId": "X\\1", "driver": {"speakerMask": "0x33",
        "spdifStatus": 1107296256, "codecVendorId": [23121, "0x4720", 0]}}]})",
                                "inline", error);
    ASSERT_TRUE(machine) << error.message();
    const auto& d = machine->devices[0].driver;
    EXPECT_EQ(d.speakerMask, 0x33u);
    EXPECT_EQ(d.spdifStatus, 0x42000000u);
    EXPECT_EQ(d.codecVendorId[0], 0x5A51);
    // Index 9 is the last of the ten frequencies, none of which the description gives.
    EXPECT_EQ(d.eqFrequencies[9], 16000);
    EXPECT_TRUE(d.hasEqualizer);
    EXPECT_FALSE(d.spdifLockedStatus);
    EXPECT_TRUE(machine->devices[0].interfaces.empty());
    // The description has no "name", so the machine takes it from the label passed to
    // parseMachine.
    EXPECT_EQ(machine->name, "inline");
}

struct MalformedCase {
    // Relative to the sim/ fixtures, and it must start with the eight characters "machine-", which
    // the test name generator below skips without looking.
    const char* file;
    int line;
    const char* reason; // a part of the reason that tells the author what is wrong
};

class MalformedMachine : public testing::TestWithParam<MalformedCase> {};

// Checks the fields of the error and the text built from them, since an author sees the message
// while other code may read the line and reason.
TEST_P(MalformedMachine, IsRefusedWithItsLineAndReason)
{
    const auto& c = GetParam();
    auto path = testsupport::fixture(std::string("sim/") + c.file);
    sim::LoadError error;
    EXPECT_FALSE(sim::loadMachine(path, error));
    EXPECT_EQ(error.file, path.string());
    EXPECT_EQ(error.line, c.line) << error.message();
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.message();
    // rfind with position 0 can match at the very start or not at all, so a result of 0 means the
    // message begins with "path:line: ".
    EXPECT_EQ(error.message().rfind(path.string() + ":" + std::to_string(c.line) + ": ", 0), 0u)
        << error.message();
}

// The line numbers refer to the fixture files, so adding or removing a line in a fixture means
// changing its entry here. Values sit close to the limits where there is one: 83744 is 0x14720,
// one bit too wide for a 16-bit vendor word.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, MalformedMachine,
    testing::Values(
        MalformedCase{"machine-syntax-missing-comma.json", 6, "syntax error"},
        MalformedCase{"machine-truncated.json", 5, "syntax error"},
        MalformedCase{"machine-not-an-object.json", 1, "must be an object"},
        MalformedCase{"machine-no-devices-key.json", 1, "no \"devices\""},
        MalformedCase{"machine-speaker-mask-bool.json", 6, "devices[0].driver.speakerMask"},
        MalformedCase{"machine-bad-guid.json", 7, "is not a GUID"},
        MalformedCase{"machine-vendor-word-too-big.json", 8, "codecVendorId[1]: value 83744 out of range"},
        MalformedCase{"machine-nine-frequencies.json", 5, "10 frequencies expected"},
        MalformedCase{"machine-unknown-key.json", 7, "unknown key \"hasEqualiser\""},
        MalformedCase{"machine-duplicate-key.json", 8, "speakerMask: key given twice"},
        MalformedCase{"machine-no-instance-id.json", 4, "devices[1]: a device has no \"instanceId\""},
        MalformedCase{"machine-same-instance-twice.json", 4, "is used twice"},
        MalformedCase{"machine-negative-mask.json", 5, "negative value"},
        MalformedCase{"machine-hash-in-instance-id.json", 4, "cannot appear in a device path"},
        MalformedCase{"machine-interface-without-reference.json", 7, "no \"reference\""},
        MalformedCase{"machine-environment-26.json", 6, "initialEnvironment: value 26 out of range"},
        MalformedCase{"machine-bad-hex.json", 6, "\"0x4200000G\" is not a hexadecimal number"},
        // The member is found by its place in the document, not by searching for its name.
        MalformedCase{"machine-key-in-string.json", 7, "driver.speakerMask"}),
    [](const testing::TestParamInfo<MalformedCase>& info) {
        std::string name;
        // Test names may not hold hyphens or dots, so the prefix and extension are cut off and
        // other characters become underscores: "machine-bad-guid.json" gives "bad_guid". The cast
        // is needed because isalnum is undefined for negative char values.
        for (const char* p = info.param.file + 8; *p && *p != '.'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(Machine, AFileThatCannotBeReadIsReportedWithoutALine)
{
    sim::LoadError error;
    EXPECT_FALSE(sim::loadMachine(testsupport::sandbox().base / "absent.json", error));
    EXPECT_EQ(error.line, 0);
    EXPECT_NE(error.message().find("absent.json: No such file or directory"), std::string::npos);
}

TEST(Machine, InterfacePathKeepsTheCaseOfTheDescription)
{
    auto machine = modeltest::shippedMachine("lowercase-instance");
    ASSERT_EQ(machine.devices.size(), 1u);
    const auto& device = machine.devices[0];
    EXPECT_EQ(sim::interfacePath(device, device.interfaces[0]),
              "\\\\?\\pci#ven_8086&dev_2415&subsys_00000000&rev_01#3&13c0b0c5&0&fd#"
              "{6994AD04-93EF-11D0-A3CC-00A0C9223196}\\WAVE");
}

// An exception escaping parseMachine would fail the test, so wrong types at each level have to
// come back as an ordinary refusal with a reason.
TEST(Machine, GarbageBytesNeverThrow)
{
    // The last input is built with its length, 15, because it holds a NUL byte; built from the
    // literal alone it would stop after the letter a.
    const std::string inputs[] = {"",
                                  "\xff\xfe",
                                  "{\"devices\": [1]}",
                                  "{\"devices\": [{\"instanceId\": 5}]}",
                                  "{\"devices\": {}}",
                                  "{\"devices\": [{\"instanceId\": \"a\", \"driver\": []}]}",
                                  "{\"devices\": [{\"instanceId\": \"a\", \"interfaces\": [[]]}]}",
                                  std::string("{\"name\": \"a\0b\"}", 15)};
    for (const auto& text : inputs) {
        sim::LoadError error;
        EXPECT_FALSE(sim::parseMachine(text, "x.json", error)) << text;
        EXPECT_FALSE(error.reason.empty()) << text;
    }
}

} // namespace

// A description no author writes, generated because its size is the point.
struct HostileCase {
    // Becomes the test's name suffix as it stands, so it must consist of letters and digits and be
    // unique in the list.
    const char* name;
    std::string text;
    const char* reason;
};

// Both arguments are pasted into the JSON unescaped. A backslash in the id must therefore arrive
// doubled, which takes four in a C++ literal: "PCI\\\\X" is parsed as PCI\X.
std::string deviceWith(const std::string& instanceId, const std::string& interfaces)
{
    return R"({"devices": [{"instanceId": ")" + instanceId + R"(", "interfaces": [)" + interfaces + "]}]}";
}

std::string manyInterfaces(int count)
{
    std::string list;
    for (int i = 0; i < count; ++i)
        list += std::string(i ? "," : "") +
                R"({"class": "{6994AD04-93EF-11D0-A3CC-00A0C9223196}", "reference": "R)" + std::to_string(i) +
                "\"}";
    return list;
}

std::vector<HostileCase> hostileCases()
{
    const std::string wave = R"({"class": "{6994AD04-93EF-11D0-A3CC-00A0C9223196}", "reference": "WAVE"})";
    // Brackets are balanced and members well formed, so size or depth is what gets these refused.
    // In the second case insert(1, ...) lands just after the opening brace, which puts the 100
    // nested arrays in front of "devices".
    return {
        {"NestedTwentyThousandDeep", std::string(20000, '[') + std::string(20000, ']'),
         "nested deeper than 64 levels"},
        {"NestedInsideADevice",
         deviceWith("PCI\\\\X", wave)
             .insert(1, R"("description": )" + std::string(100, '[') + std::string(100, ']') + ","),
         "nested deeper than 64 levels"},
        {"InstanceIdFillsTheNode", deviceWith(std::string(70000, 'A'), wave), "published node would be"},
        {"ThousandsOfInterfaces", deviceWith("PCI\\\\X", manyInterfaces(3000)), "published node would be"},
        {"ReferenceLongerThanAnOpen",
         deviceWith("PCI\\\\X", R"({"class": "{6994AD04-93EF-11D0-A3CC-00A0C9223196}", "reference": ")" +
                                    std::string(5000, 'W') + "\"}"),
         "more than the 4096 a client can open"},
    };
}

class HostileMachine : public testing::TestWithParam<HostileCase> {};

// Refused at load with what is wrong, rather than published for clients that cannot read it or
// parsed at a cost that grows with the square of its depth.
TEST_P(HostileMachine, IsRefusedWithTheReason)
{
    const auto& c = GetParam();
    auto file = testsupport::sandbox().base / "hostile.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before loadMachine opens it. Opening also truncates what the previous case left.
    std::ofstream(file) << c.text;
    sim::LoadError error;
    EXPECT_FALSE(sim::loadMachine(file, error));
    EXPECT_EQ(error.message().rfind(file.string() + ":", 0), 0u) << error.message();
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.message();
}

INSTANTIATE_TEST_SUITE_P(Generated, HostileMachine, testing::ValuesIn(hostileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Machine, AFileWithoutEndIsRefusedBeforeAByteIsRead)
{
    sim::LoadError error;
    // /dev/zero would supply bytes for ever, so the kind of file has to be checked before reading.
    // The exact message shows that no line number is given.
    EXPECT_FALSE(sim::loadMachine("/dev/zero", error));
    EXPECT_EQ(error.message(), "/dev/zero: not a regular file");
}

TEST(Machine, ANodeJustUnderWhatAClientReadsStillLoads)
{
    // The instance id appears in the node twice: as itself and in the interface path.
    const std::string wave = R"({"class": "{6994AD04-93EF-11D0-A3CC-00A0C9223196}", "reference": "WAVE"})";
    // Two copies of 32000 characters make 64000 before the rest of the node is added. Together
    // with the 70000 character case above, this holds the limit from both sides.
    sim::LoadError error;
    EXPECT_TRUE(sim::parseMachine(deviceWith(std::string(32000, 'A'), wave), "x.json", error))
        << error.message();
}

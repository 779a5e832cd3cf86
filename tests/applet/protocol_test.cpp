// The CPlApplet protocol: answers and trace lines, the one-time start-up, the refusals, the
// inquiry records and resources, and the path kept until the last exit.
#include <gtest/gtest.h>

#include <QImage>

#include "applet_fixture.h"
#include "platform/debug.h"
#include "tonvane_prop_sheet.h"
#include "ui/card_icon.h"

using applettest::AppletOnMachine;
using applettest::defaultMachineWith;
using applettest::machinePath;

namespace {

// Sends control panel messages to an applet on a simulated machine and checks the answers, the
// trace text, the init count and the requests that reach the driver. The first successful CPL_INIT
// probes the driver and caches its device path; later ones only add to the count, and the exit
// that brings it back to zero drops the path. A parameterized suite covers machines on which the
// start-up must refuse. Pointers to records travel in the last message parameter as integers.
TEST(CplProtocolTest, EachMessageAnswersAndTracesItsName)
{
    AppletOnMachine a(machinePath("default"));
    platform::debug::CaptureSink trace;
    struct Case {
        std::uint32_t message;
        std::int32_t result;
        const char* line;
    };
    // The rows run in order on one applet, so CPL_INIT stands first and CPL_EXIT last. CPL_SELECT
    // and the bare numbers answer 0 and leave no trace.
    const Case cases[] = {
        {cpl::CPL_INIT, 1, "CPL_INIT\n"},
        {cpl::CPL_GETCOUNT, 1, "CPL_GETCOUNT\n"},
        {cpl::CPL_SELECT, 0, ""},
        {cpl::CPL_STOP, 0, "CPL_STOP\n"},
        {cpl::CPL_NEWINQUIRE, 1, "CPL_NEWINQUIRE\n"},
        {cpl::CPL_STARTWPARMS, 0, "CPL_STARTWPARMS\n"},
        {0, 0, ""},
        {10, 0, ""},
        {0xFFFFFFFF, 0, ""},
        {cpl::CPL_EXIT, 0, "CPL_EXIT\n"},
    };
    for (const Case& c : cases) {
        // Leaves only the current message's output to compare. The match is exact, so even the
        // full start-up behind CPL_INIT may trace nothing but its name.
        trace.clear();
        EXPECT_EQ(a.send(c.message), c.result) << c.message;
        EXPECT_EQ(trace.text(), c.line) << c.message;
    }
}

TEST(CplProtocolTest, InquiryNamesTheIconAndTextsAndNewInquiryFillsNothing)
{
    AppletOnMachine a(machinePath("default"));
    // Preset to values the applet would not answer with, so a field it leaves unwritten shows up.
    // lData, for one, must change from 99 to 0.
    cpl::CplInfo info{-7, -7, -7, 99};
    EXPECT_EQ(a.send(cpl::CPL_INQUIRE, 0, reinterpret_cast<std::intptr_t>(&info)), 0);
    EXPECT_EQ(info.idIcon, 129);
    EXPECT_EQ(info.idName, 2);
    EXPECT_EQ(info.idInfo, 3);
    EXPECT_EQ(info.lData, 0);
    EXPECT_EQ(a.send(cpl::CPL_INQUIRE, 0, 0), 0) << "no record: nothing written, no crash";

    cpl::NewCplInfo fresh;
    // A recognizable filling, compared as a whole afterwards: CPL_NEWINQUIRE answers 1 and yet
    // must leave the record as it was.
    std::memset(fresh.szName, 'x', sizeof fresh.szName);
    const cpl::NewCplInfo before = fresh;
    EXPECT_EQ(a.send(cpl::CPL_NEWINQUIRE, 0, reinterpret_cast<std::intptr_t>(&fresh)), 1);
    EXPECT_EQ(std::memcmp(&before, &fresh, sizeof fresh), 0);

    // The texts and the icon the ids name, for the host.
    unsigned char small[4];
    // Resources are fetched in two steps. Four bytes cannot hold the 14 characters of the name, so
    // the first call answers 0 but sets size to 14; the second, with a buffer of exactly 14,
    // answers 1. The size counts no terminating zero.
    cpl::ResourceRequest name{cpl::ResourceKind::String, 2, small, sizeof small, 0};
    EXPECT_EQ(a.send(cpl::CPL_LOADRESOURCE, 0, reinterpret_cast<std::intptr_t>(&name)), 0);
    ASSERT_EQ(name.size, std::strlen("Ostrel Tonvane")) << "a short buffer learns the size";
    std::vector<unsigned char> buffer(name.size);
    name.buffer = buffer.data();
    name.capacity = buffer.size();
    EXPECT_EQ(a.send(cpl::CPL_LOADRESOURCE, 0, reinterpret_cast<std::intptr_t>(&name)), 1);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "Ostrel Tonvane");

    // Large enough to fetch the icon in one call. Afterwards icon.size, not the buffer's size,
    // tells how many bytes belong to the picture.
    std::vector<unsigned char> png(64 * 1024);
    cpl::ResourceRequest icon{cpl::ResourceKind::Icon, 129, png.data(), png.size(), 0};
    EXPECT_EQ(a.send(cpl::CPL_LOADRESOURCE, 0, reinterpret_cast<std::intptr_t>(&icon)), 1);
    QImage image;
    EXPECT_TRUE(image.loadFromData(png.data(), static_cast<int>(icon.size), "PNG"));
    EXPECT_EQ(image.width(), 32);
    // Compared byte for byte, so a change in drawing or PNG encoding on one side only fails here
    // even if both pictures look alike.
    const QByteArray drawn = ui::cardIconPng(32);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(icon.size)), drawn)
        << "the applet shows the picture the tray and the desktop draw";
    // The buffer has plenty of room, so the 0 comes from the unknown id and not from a short
    // buffer as above.
    cpl::ResourceRequest unknown{cpl::ResourceKind::String, 4242, png.data(), png.size(), 0};
    EXPECT_EQ(a.send(cpl::CPL_LOADRESOURCE, 0, reinterpret_cast<std::intptr_t>(&unknown)), 0);
}

// The init count runs 1, 2, 1, 0, stays at 0 on the extra exit, and goes to 1 again. Had that exit
// taken it to -1, the next init would only reach 0.
TEST(CplProtocolTest, SecondInitLeavesTheDriverAloneAndOnlyTheLastExitFreesThePath)
{
    AppletOnMachine a(machinePath("default"));
    ASSERT_EQ(a.send(cpl::CPL_INIT), 1);
    EXPECT_FALSE(a.server.requestLog().empty()) << "the start-up probes the driver";
    EXPECT_EQ(a.applet.context().link.codecType(), drvctl::CodecType::CODEC_ZQ7);
    // Emptied so that the check after the second init sees that init's requests alone.
    a.server.clearRequestLog();

    EXPECT_EQ(a.send(cpl::CPL_INIT), 1);
    EXPECT_TRUE(a.server.requestLog().empty());
    EXPECT_EQ(a.applet.initCount(), 2);

    EXPECT_EQ(a.send(cpl::CPL_EXIT), 0);
    EXPECT_TRUE(a.applet.context().link.cachedDevicePath()) << "one init is still open";
    EXPECT_EQ(a.send(cpl::CPL_EXIT), 0);
    EXPECT_FALSE(a.applet.context().link.cachedDevicePath());
    EXPECT_EQ(a.applet.initCount(), 0);

    // A stray exit does not drive the count below zero, so the next init probes again.
    EXPECT_EQ(a.send(cpl::CPL_EXIT), 0);
    a.server.clearRequestLog();
    EXPECT_EQ(a.send(cpl::CPL_INIT), 1);
    EXPECT_EQ(a.applet.initCount(), 1);
    EXPECT_FALSE(a.server.requestLog().empty());
}

// Holds a function instead of a path, so the machine is made inside the running test and not when
// the suite's values are listed.
struct RefusalCase {
    const char* name;
    std::function<std::filesystem::path()> machine;
};

class CplRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// The second init must be refused too. If the first had left its count or a done mark behind, the
// second would take the short way and answer 1.
TEST_P(CplRefusalTest, InitReturnsZeroWithoutCounting)
{
    AppletOnMachine a(GetParam().machine());
    EXPECT_EQ(a.send(cpl::CPL_INIT), 0);
    EXPECT_EQ(a.applet.initCount(), 0);
    EXPECT_EQ(a.send(cpl::CPL_INIT), 0) << "a refused init is tried again in full";
}

// Two machines fail on the mixer and two on the driver. The last argument puts each case's name
// into the test name, so names must be unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Machines, CplRefusalTest,
    ::testing::Values(RefusalCase{"no_mixer", [] { return machinePath("mixer-none"); }},
                      RefusalCase{"only_lookalike_mixers", [] { return machinePath("mixer-no-match"); }},
                      RefusalCase{"no_driver",
                                  [] {
                                      // Changes only the PCI id and keeps the default mixer, so
                                      // the refusal comes from the driver search.
                                      return defaultMachineWith([](nlohmann::json& d) {
                                          d["instanceId"] =
                                              "PCI\\VEN_1234&DEV_5678&SUBSYS_00000000&REV_01\\3&1&0&FD";
                                      });
                                  }},
                      RefusalCase{"listener_read_fails",
                                  [] {
                                      // Here the device keeps its usual id and only one read
                                      // fails, so finding the driver is not enough for the
                                      // start-up to succeed.
                                      return defaultMachineWith(
                                          [](nlohmann::json& d) { d["driver"]["listenerReadFails"] = true; });
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The simulated CD drive inside the driver: disc files are read strictly (a bad one is refused
// with its line and changes nothing), the machine description's drive, and the control commands
// that move the door and change the disc.

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "model_support.h"
#include "platform/cd_time.h"
#include "sandbox.h"
#include "sim/cd_drive.h"
#include "sim/machine.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Checks how disc files and machine descriptions are parsed, then drives a CdDrive directly
// through JSON commands, with no server or client process between. Disc texts come from the
// shipped discs, from fixture files or from strings written in the tests. The parsers report
// failure through their return value and fill a LoadError whose line, reason and message are
// compared with what is expected. The drive tests send commands in sequence to one drive, so each
// step starts from the door, disc and change count the previous one left.
std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives an empty string here and no error, so a wrong path shows
    // up later as a failed parse.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path shippedDisc(const std::string& name)
{
    return fs::path(OSTREL_SOURCE_DIR) / "sim" / "discs" / (name + ".json");
}

// Lengths are compared in frames, 75 to the second: 03:10:00 is (3 * 60 + 10) * 75 = 14250. No
// lead-in is added.
std::uint32_t frames(std::uint8_t m, std::uint8_t s, std::uint8_t f)
{
    return platform::cd::framesOf({m, s, f});
}

TEST(CdDisc, ShippedDiscsLoadWithTheirLengthsInFrames)
{
    sim::LoadError error;
    auto twelve = sim::parseCdDisc(readText(shippedDisc("twelve-tracks")), "twelve-tracks.json", error);
    ASSERT_TRUE(twelve) << error.message();
    EXPECT_EQ(twelve->title, "Twelve Tracks");
    ASSERT_EQ(twelve->trackFrames.size(), 12u);
    EXPECT_EQ(twelve->trackFrames[0], frames(3, 10, 0));
    // Track 11 is one frame short of three minutes, 179 * 75 + 74 = 13499, so a slip in carrying
    // seconds or frames would show.
    EXPECT_EQ(twelve->trackFrames[10], frames(2, 59, 74));
    EXPECT_TRUE(sim::parseCdDisc(readText(shippedDisc("short-tracks")), "short", error)) << error.message();
    // 99:59:74 counted from the lead-in is the longest disc there is, and still a disc.
    EXPECT_TRUE(sim::parseCdDisc(readText(testsupport::fixture("sim/cd-disc-full.json")), "full", error))
        << error.message();
}

// One malformed fixture: the file under sim/, the line the error must name, and a piece of text
// its reason must contain. The reason is matched as a substring so that the rest of the wording
// can change.
struct BadDisc {
    const char* file;
    int line;
    const char* reason;
};

class MalformedDisc : public testing::TestWithParam<BadDisc> {};

TEST_P(MalformedDisc, IsRefusedWithItsLineAndReason)
{
    const auto& c = GetParam();
    sim::LoadError error;
    // The bare file name is passed as the name of the text, and the message must begin with that
    // same name.
    EXPECT_FALSE(
        sim::parseCdDisc(readText(testsupport::fixture(std::string("sim/") + c.file)), c.file, error));
    EXPECT_EQ(error.line, c.line) << error.message();
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.message();
    // rfind with position 0 can match only at the very start, so this is a prefix test: the
    // message must open with "file:line: ", the form in which a user finds the place to fix.
    EXPECT_EQ(error.message().rfind(std::string(c.file) + ":" + std::to_string(c.line) + ": ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MalformedDisc,
                         testing::Values(BadDisc{"cd-disc-one-digit-minutes.json", 3, "tracks[1]: a length"},
                                         BadDisc{"cd-disc-sixty-seconds.json", 4, "seconds 0-59"},
                                         BadDisc{"cd-disc-frame-75.json", 3, "frames 0-74"},
                                         BadDisc{"cd-disc-number-length.json", 3, "\"MM:SS:FF\""},
                                         BadDisc{"cd-disc-no-tracks.json", 3, "1 to 99 lengths"},
                                         BadDisc{"cd-disc-no-tracks-key.json", 1, "no \"tracks\""},
                                         BadDisc{"cd-disc-100-tracks.json", 2, "more than 99 tracks"},
                                         BadDisc{"cd-disc-zero-length.json", 3, "longer than 00:00:00"},
                                         BadDisc{"cd-disc-longer-than-a-disc.json", 5,
                                                 "longer than 99:59:74"},
                                         BadDisc{"cd-disc-unknown-key.json", 3, "unknown key \"artist\""},
                                         BadDisc{"cd-disc-duplicate-key.json", 4, "title: key given twice"},
                                         BadDisc{"cd-disc-truncated.json", 3, "syntax error"}),
                         [](const testing::TestParamInfo<BadDisc>& info) {
                             // Builds the test's name from the file name. The 8 skips "cd-disc-",
                             // so a fixture without that prefix would give a wrong name, and one
                             // shorter than 8 characters would be read past its end. Other
                             // characters become underscores because GoogleTest takes only
                             // letters, digits and underscores: "cd-disc-frame-75.json" gives
                             // "frame_75". Names must also stay distinct within the suite.
                             std::string name;
                             for (const char* p = info.param.file + 8; *p && *p != '.'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(CdDisc, HostileTextsAreRefusedWithoutCostOrCrash)
{
    // The text with a NUL inside is built with its length, 24 bytes. Without it the string would
    // end at the NUL and the case would test a merely truncated text.
    const std::string cases[] = {
        std::string(100000, '['),                            // deep nesting
        "{\"tracks\":[\"" + std::string(9000, '0') + "\"]}", // over the size cap
        "",
        "null",
        "{\"tracks\":[\"03:10:00\"],\"title\":7}",
        "{\"tracks\":[\"03:1x:00\"]}",
        "{\"tracks\":[\"-3:10:00\"]}",
        std::string("{\"tracks\":[\"03:10:00\0\"]}", 24),
        "\xC3\xA9",                                 // the parser quotes half a character
        "{\"title\": \"Caf\xE9\", \"tracks\": []}", // not UTF-8
    };
    for (const std::string& text : cases) {
        // A new error for each text, so a reason left by the case before cannot satisfy the check
        // below.
        sim::LoadError error;
        // The failure text is cut to 40 bytes because some cases are many thousands long.
        EXPECT_FALSE(sim::parseCdDisc(text, "hostile", error)) << text.substr(0, 40);
        EXPECT_FALSE(error.reason.empty()) << text.substr(0, 40);
        // The reason goes back in a JSON reply, which must be writable.
        EXPECT_NO_THROW((void)nlohmann::json(error.message()).dump()) << text.substr(0, 40);
    }
}

TEST(CdMachine, TheDriveOfADescriptionAndItsRefusals)
{
    sim::LoadError error;
    auto machine = sim::parseMachine(
        R"({"devices": [], "cd": {"door": "open", "disc": {"tracks": ["00:04:00", "00:05:00"]}}})", "m",
        error);
    ASSERT_TRUE(machine && machine->cd) << error.message();
    EXPECT_TRUE(machine->cd->doorOpen);
    ASSERT_TRUE(machine->cd->disc);
    // Four and five seconds at 75 frames each: 300 and 375.
    EXPECT_EQ(machine->cd->disc->trackFrames, (std::vector<std::uint32_t>{300, 375}));

    machine = sim::parseMachine(R"({"devices": []})", "m", error);
    ASSERT_TRUE(machine);
    EXPECT_FALSE(machine->cd) << "no \"cd\" member: no drive";

    EXPECT_TRUE(modeltest::shippedMachine("default").cd) << "the default machine has a drive";

    // The texts hold line breaks so that the expected line differs from 1. For a disc inside a
    // machine description, the line counts from the start of the whole description and the path
    // gains the prefix "cd.disc.", as the last case shows.
    const struct {
        const char* text;
        int line;
        const char* reason;
    } bad[] = {
        {"{\"devices\": [],\n \"cd\": {\"door\": \"ajar\"}}", 2, "cd.door: \"open\" or \"closed\""},
        {"{\"devices\": [],\n \"cd\": {\"tray\": 1}}", 2, "unknown key \"tray\" in the CD drive"},
        {"{\"devices\": [],\n \"cd\": {\"disc\":\n  {\"tracks\": [\"99:99:99\"]}}}", 3, "cd.disc.tracks[0]"},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(sim::parseMachine(c.text, "m", error)) << c.text;
        EXPECT_EQ(error.line, c.line) << error.message();
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.message();
    }
}

TEST(CdDriveControl, DoorAndDiscFollowTheCommands)
{
    // Default settings give a closed drive without a disc and a change count of 0, which the first
    // status confirms.
    sim::CdDrive drive({});
    const std::string twelve = readText(shippedDisc("twelve-tracks"));
    json reply = drive.control({{"op", "cd-status"}});
    EXPECT_EQ(reply["door"], "closed");
    EXPECT_TRUE(reply["disc"].is_null());
    EXPECT_EQ(reply["changes"], 0);

    // Each step: the command, then the door, the number of tracks (0: no disc) and the changes.
    const struct {
        // The steps run in order on one drive, so the change counts add up and inserting a step
        // shifts the counts after it. Ejecting only opens the door: the disc is still reported
        // with its 12 tracks. Removing opens the door and takes the disc out, yet counts as one
        // change, from 3 to 4.
        json command;
        const char* door;
        std::size_t tracks;
        int changes;
    } steps[] = {
        {{{"op", "cd-insert"}, {"text", twelve}}, "closed", 12, 1},
        {{{"op", "cd-eject"}}, "open", 12, 2},
        {{{"op", "cd-eject"}}, "open", 12, 2}, // already open: nothing changed
        {{{"op", "cd-close"}}, "closed", 12, 3},
        {{{"op", "cd-close"}}, "closed", 12, 3},
        {{{"op", "cd-remove"}}, "open", 0, 4},
        {{{"op", "cd-close"}}, "closed", 0, 5},
    };
    for (const auto& step : steps) {
        reply = drive.control(step.command);
        EXPECT_EQ(reply["ok"], true) << step.command.dump().substr(0, 40);
        EXPECT_EQ(reply["door"], step.door) << step.command["op"];
        // A reply without a disc holds null, which is counted as 0 tracks.
        EXPECT_EQ(reply["disc"].is_null() ? 0 : reply["disc"]["tracks"].size(), step.tracks)
            << step.command["op"];
        EXPECT_EQ(reply["changes"], step.changes) << step.command["op"];
    }
}

TEST(CdDriveControl, ABadDiscIsRefusedAndTheOldOneStays)
{
    sim::CdDrive drive({});
    ASSERT_EQ(drive.control({{"op", "cd-insert"}, {"text", readText(shippedDisc("short-tracks"))}})["ok"],
              true);
    // The reply is const, and operator[] on a const json needs the key to exist; "ok" and "error"
    // must therefore both be in a refusal.
    const json reply =
        drive.control({{"op", "cd-insert"},
                       {"file", "bad.json"},
                       {"text", readText(testsupport::fixture("sim/cd-disc-sixty-seconds.json"))}});
    EXPECT_EQ(reply["ok"], false);
    // The "file" member sent with the command names the text in the error, in front of the line.
    EXPECT_EQ(reply["error"].get<std::string>().rfind("bad.json:4: tracks[1]: ", 0), 0u) << reply.dump();
    ASSERT_TRUE(drive.state().disc);
    EXPECT_EQ(drive.state().disc->title, "Three short tracks");
    EXPECT_EQ(drive.control({{"op", "cd-insert"}})["ok"], false) << "no text";
    EXPECT_EQ(drive.control({{"op", "cd-insert"}, {"text", 12}})["ok"], false);
    EXPECT_EQ(drive.control({{"op", "cd-spin"}})["ok"], false);
    // Four commands were refused since the insert, and the count still stands at the 1 it gave.
    EXPECT_EQ(drive.control({{"op", "cd-status"}})["changes"], 1);
}

} // namespace

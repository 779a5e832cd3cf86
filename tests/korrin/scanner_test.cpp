/*
 * Tests the INF text scan, the removal built on it and the command line check. The scan tests feed
 * text to an InfTextScanner in slices and compare its verdict with a table or with
 * plainInfVerdict(). The removal tests lay out folders in the sandbox, run removeDriverInfs()
 * through removeAll(), and then look at what is left on disk and at the progress steps that came
 * back. Tests that loop over cases in one sandbox clear or overwrite what the case before left
 * behind.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "inf_folder.h"
#include "plain_inf_rule.h"
#include "sandbox.h"
#include "scanner.h"

namespace fs = std::filesystem;
using testsupport::kDriverInf;
using testsupport::kOtherInf;
using testsupport::writeFile;

namespace {

class Recorder final : public korrin::ProgressSink {
public:
    std::vector<int> steps;
    void setProgress(int percent) override { steps.push_back(percent); }
};

fs::path infFolder()
{
    return testsupport::sandbox().root / "INF";
}

// Runs one whole removal under root and returns its progress steps in the order they were
// reported.
std::vector<int> removeAll(const fs::path& root)
{
    Recorder recorder;
    korrin::removeDriverInfs(root, recorder);
    return recorder.steps;
}

} // namespace

// A text is a driver INF when a controller id and the maker are both found, in either order and
// not necessarily in the same piece. Each word has to lie whole within one piece, ahead of any
// zero byte in that piece.
TEST(InfTextTest, DriverInfsNameAControllerAndTheMaker)
{
    const std::string pad(250, 'x');
    struct Case {
        const char* name;
        // A std::string and not a C string, as some texts carry a zero byte in the middle.
        std::string text;
        bool driver;
    };
    // The filler lengths follow from the piece length of 254 and the words: OSTREL has 6
    // characters, an id 17. So 248 + 6 = 254 ends the keyword on the last column of piece one, and
    // 237 + 17 = 254 does the same for the id, while 238 pushes its last digit into the next
    // piece. In the newline case, 252 characters and the newline make 253; without a fresh piece
    // the keyword would be cut after its O.
    const Case cases[] = {
        {"both on one line", "PCI\\VEN_1106&DEV_3059 ; OSTREL\n", true},
        {"both on different lines", "OSTREL\n\n[Models]\nPCI\\VEN_10B9&DEV_5451\n", true},
        {"lower case", "pci\\ven_1039&dev_7012\nprovider=ostrel labs\n", true},
        {"CRLF lines", "Ostrel\r\nVEN_8086&DEV_7195\r\n", true},
        {"no final newline", "Ostrel\nVEN_8086&DEV_2485", true},
        {"controller without the maker", "PCI\\VEN_8086&DEV_2415\nProvider=Acme\n", false},
        {"maker without a controller", "Provider=Ostrel\nPCI\\VEN_1274&DEV_1371\n", false},
        {"a controller of the driver library, not of this list", "OSTREL\nPCI\\VEN_8086&DEV_24C5\n", false},
        {"id with a digit missing", "OSTREL\nVEN_8086&DEV_241\n", false},
        // A line of 250 characters, then the keyword: "OSTR" ends piece one, "EL" starts piece two.
        {"keyword split across two pieces", pad + "OSTREL VEN_8086&DEV_2415\n", false},
        {"id split across two pieces", "OSTREL\n" + pad + "VEN_8086&DEV_2415\n", false},
        {"keyword ending exactly at the piece boundary",
         std::string(248, 'x') + "OSTREL" + "VEN_8086&DEV_2415\n", true},
        {"keyword in the second piece of a long line", std::string(254, 'x') + "OSTREL VEN_8086&DEV_2415\n",
         true},
        {"newline resets the piece", std::string(252, 'x') + "\nOSTREL VEN_8086&DEV_2415\n", true},
        {"text after a zero byte is not seen", std::string("VEN_8086&DEV_2415 ") + '\0' + "OSTREL\n", false},
        {"a zero byte after the match", std::string("OSTREL VEN_8086&DEV_2415") + '\0' + "\n", true},
        {"a zero byte in an earlier piece of the line",
         std::string(10, 'x') + '\0' + std::string(243, 'x') + "OSTREL VEN_8086&DEV_2415\n", true},
        {"a zero byte earlier in the id's piece",
         "OSTREL\n" + std::string(254, 'x') + '\0' + "VEN_8086&DEV_2415\n", false},
        // Pieces of one line start at 0, 254, 508, ...
        {"keyword across the second boundary of a line", std::string(504, 'x') + "OSTREL VEN_8086&DEV_2415\n",
         false},
        {"keyword just after the second boundary", std::string(508, 'x') + "OSTREL VEN_8086&DEV_2415\n",
         true},
        {"id ending exactly at a boundary", "OSTREL\n" + std::string(237, 'x') + "VEN_8086&DEV_2415\n", true},
        {"id one past a boundary", "OSTREL\n" + std::string(238, 'x') + "VEN_8086&DEV_2415\n", false},
        {"mixed case", "oStReL\nVen_10b9&dEV_5451\n", true},
        {"look-alikes", "0STREL OSTRE1 VEN-8086&DEV_2415 VEN_8086&DEV_2415\n", false},
        {"look-alike first, the real id later on the line", "VEN_8086&DEV_241 VEN_8086&DEV_2415 OSTREL\n",
         true},
        {"everything in the last few bytes", "\nOSTREL\nVEN_8086&DEV_2415", true},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same text fed whole and in awkward slices must give the same answer.
        for (std::size_t slice : {c.text.size() + 1, std::size_t(1), std::size_t(7), std::size_t(253)}) {
            // A scanner carries its state from one feed() to the next, so each slicing needs a new
            // one.
            korrin::InfTextScanner scanner;
            for (std::size_t at = 0; at < c.text.size(); at += slice)
                scanner.feed(std::string_view(c.text).substr(at, slice));
            // The verdict is asked for after finish(), since the last piece may end without a
            // newline, as in "no final newline".
            scanner.finish();
            EXPECT_EQ(scanner.isDriverInf(), c.driver) << "slices of " << slice;
        }
    }
}

namespace {

// Feeds text in slices of the given size and returns the verdict. slice must not be 0, or the loop
// would never advance on a text that is not empty.
bool scannedVerdict(std::string_view text, std::size_t slice)
{
    korrin::InfTextScanner scanner;
    for (std::size_t at = 0; at < text.size(); at += slice)
        scanner.feed(text.substr(at, slice));
    scanner.finish();
    return scanner.isDriverInf();
}

} // namespace

// The expected value is not written down but worked out by plainInfVerdict() for each text, so the
// test holds the fast scanner to the plain rule wherever the word happens to lie.
TEST(InfTextTest, AgreesWithThePlainRuleAtEveryOffset)
{
    // One word slides along a long line, through piece boundaries and the scanner's own blocks,
    // with the other word on a line of its own; zero bytes and short lines shift things about.
    struct Case {
        const char* name;
        std::string sliding;
        std::string fixed;
        std::string before; // lines ahead of the long one
        std::size_t zeroAt; // a zero byte at this column of the long line, npos for none
    };
    constexpr auto none = std::string::npos;
    const Case cases[] = {
        {"keyword", "OStrel", "VEN_1106&DEV_3058\n", "", none},
        {"id", "ven_1106&dev_3058", "OSTREL\n", "", none},
        {"keyword after a short line", "OSTREL", "VEN_8086&DEV_2445\n", "[Version]\r\n", none},
        {"id behind a zero byte in the second piece", "VEN_8086&DEV_2445", "ostrel\n", "", 300},
        {"keyword behind a zero byte in the first piece", "OSTREL", "VEN_1039&DEV_7012\n", "x\n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every offset near the first three piece starts: more than a scanner block either side.
        std::vector<std::size_t> offsets;
        // With pieces of 254 this gives the offsets 0 to 39, 214 to 293 and 468 to 547. The lower
        // end is clamped for boundary 0 because the subtraction is unsigned and would wrap round.
        for (std::size_t boundary : {std::size_t(0), korrin::kPieceChars, 2 * korrin::kPieceChars})
            for (std::size_t offset = boundary < 40 ? 0 : boundary - 40; offset < boundary + 40; ++offset)
                offsets.push_back(offset);
        for (std::size_t offset : offsets) {
            // The line has 3 * 254 + 40 = 802 characters. The furthest word, an id at offset 547,
            // ends at column 563, so the replacement below stays inside the line and keeps its
            // length.
            std::string line(3 * korrin::kPieceChars + 40, 'v'); // 'v' starts "VEN_": the scan looks closer
            line.replace(offset, c.sliding.size(), c.sliding);
            // Set after the word is in place, so the zero byte may land on the word itself. With
            // zeroAt 300, an id at offset 283 fills columns 283 to 299 and still counts; at 284
            // its last digit is overwritten.
            if (c.zeroAt != none)
                line[c.zeroAt] = '\0';
            const std::string text = c.before + line + "\n" + c.fixed;
            const bool expected = testsupport::plainInfVerdict(text);
            // The whole text at once, then slices that drift against the pieces: 255 is one more
            // than a piece, so the cut moves on by one column each time.
            for (std::size_t slice : {text.size(), std::size_t(7), std::size_t(16), std::size_t(255)})
                ASSERT_EQ(scannedVerdict(text, slice), expected)
                    << "at " << offset << ", slices of " << slice;
        }
    }
}

TEST(RemovalTest, RemovesDriverInfsWithTheirPnfsAndNothingElse)
{
    const fs::path inf = infFolder();
    const fs::path other = inf / "OTHER";
    // copy_file() does not create folders, so INF has to exist before the fixtures are copied in;
    // this call makes it along with OTHER.
    fs::create_directories(other);
    fs::copy_file(testsupport::fixture("korrin/oem3.inf"), inf / "OEM3.INF");
    writeFile(inf / "OEM3.PNF", "pnf");
    fs::copy_file(testsupport::fixture("korrin/oem7.inf"), inf / "OEM7.INF");
    writeFile(inf / "OEM7.PNF", "pnf");
    writeFile(inf / "oem9.inf", kDriverInf); // lower-case name, companion in another case
    // companionPnf() would name this file oem9.PNF. Where file names are case-sensitive, it goes
    // only if the companion is looked up without regard to case.
    writeFile(inf / "oem9.Pnf", "pnf");
    writeFile(inf / "OEM10.INF", kDriverInf); // no PNF: the INF still goes
    writeFile(inf / "NOTES.TXT", kDriverInf); // not an INF
    writeFile(inf / "OEM3.INF.BAK", kDriverInf);
    writeFile(other / "OEM1.INF", kDriverInf);
    writeFile(other / "OEM1.PNF", "pnf");
    writeFile(other / "OEM2.INF", kOtherInf);

    removeAll(testsupport::sandbox().root);

    // symlink_status() looks at the entry itself, so even a link whose target is gone would count
    // as still there.
    for (const fs::path& gone : {inf / "OEM3.INF", inf / "OEM3.PNF", inf / "oem9.inf", inf / "oem9.Pnf",
                                 inf / "OEM10.INF", other / "OEM1.INF", other / "OEM1.PNF"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone;
    for (const fs::path& kept :
         {inf / "OEM7.INF", inf / "OEM7.PNF", inf / "NOTES.TXT", inf / "OEM3.INF.BAK", other / "OEM2.INF"})
        EXPECT_TRUE(fs::exists(kept)) << kept;
}

// The extension has to be replaced in the file name alone. Cutting the path at its first full stop
// would end up at "win" instead of at the PNF beside the INF.
TEST(RemovalTest, AFullStopInTheRootPathLeavesTheCompanionInItsFolder)
{
    const fs::path root = testsupport::sandbox().base / "win.dir" / "sys.root";
    writeFile(root / "INF" / "OEM3.INF", kDriverInf);
    writeFile(root / "INF" / "OEM3.PNF", "pnf");
    writeFile(root / "INF" / "OEM4.PNF", "pnf"); // the companion of another INF
    removeAll(root);
    EXPECT_FALSE(fs::exists(root / "INF" / "OEM3.INF"));
    EXPECT_FALSE(fs::exists(root / "INF" / "OEM3.PNF"));
    EXPECT_TRUE(fs::exists(root / "INF" / "OEM4.PNF"));
    EXPECT_TRUE(fs::exists(root / "INF"));

    // The stem keeps its case and its own full stops: x.y.inf becomes x.y.PNF, and the new
    // extension is in capitals whatever the old one was.
    EXPECT_EQ(korrin::companionPnf("/a.b/c.d/OEM3.INF"), fs::path("/a.b/c.d/OEM3.PNF"));
    EXPECT_EQ(korrin::companionPnf("/a.b/oem3.inf"), fs::path("/a.b/oem3.PNF"));
    EXPECT_EQ(korrin::companionPnf("/a.b/x.y.inf"), fs::path("/a.b/x.y.PNF"));
}

TEST(RemovalTest, LinksAreNeverFollowed)
{
    const fs::path inf = infFolder();
    const fs::path outside = testsupport::sandbox().base / "outside";
    writeFile(outside / "DRIVER.INF", kDriverInf);
    writeFile(outside / "precious.dat", "keep me");
    // create_symlink() needs its parent folder to exist, and the first entry made in INF is a
    // link.
    fs::create_directories(inf);
    // A link named like a driver INF: its target is never read, so nothing is judged or deleted.
    fs::create_symlink(outside / "DRIVER.INF", inf / "LINKED.INF");
    writeFile(inf / "LINKED.PNF", "pnf");
    // A real driver INF whose companion is a link: the link goes, its target stays.
    writeFile(inf / "OEM5.INF", kDriverInf);
    fs::create_symlink(outside / "precious.dat", inf / "OEM5.PNF");
    // A folder named like an INF and one named like a companion.
    fs::create_directories(inf / "FOLDER.INF");
    writeFile(inf / "FOLDER.INF" / "inside.txt", "x");
    writeFile(inf / "OEM6.INF", kDriverInf);
    // This folder is left empty on purpose of the check: fs::remove() deletes an empty folder, so
    // it survives only if the removal looks at the kind of entry first.
    fs::create_directories(inf / "OEM6.PNF");

    removeAll(testsupport::sandbox().root);

    EXPECT_TRUE(fs::is_symlink(inf / "LINKED.INF"));
    // The INF was not judged, so its companion stays as well.
    EXPECT_TRUE(fs::exists(inf / "LINKED.PNF"));
    EXPECT_TRUE(fs::exists(outside / "DRIVER.INF"));
    EXPECT_FALSE(fs::exists(inf / "OEM5.INF"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(inf / "OEM5.PNF")));
    EXPECT_TRUE(fs::exists(outside / "precious.dat"));
    EXPECT_TRUE(fs::exists(inf / "FOLDER.INF" / "inside.txt"));
    EXPECT_FALSE(fs::exists(inf / "OEM6.INF"));
    EXPECT_TRUE(fs::is_directory(inf / "OEM6.PNF"));
}

TEST(RemovalTest, LinkedFoldersAreNeverEntered)
{
    // A link in place of INF or INF/OTHER may point anywhere, e.g. at a user's own folder of
    // INF files: such a folder is treated as missing, and nothing in its target is read or deleted.
    struct Case {
        const char* name;
        bool infIsLink;
        std::vector<int> expected;
    };
    // The first 5 and the 100 come without any file. A further 5 stands for the first INF counted,
    // here OEM1.INF in the real folder; behind a linked INF nothing is counted.
    const Case cases[] = {
        {"INF is a link", true, {5, 100}},
        {"INF/OTHER is a link", false, {5, 5, 100}}, // the real INF folder is still cleaned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path base = testsupport::sandbox().base / "linked";
        const fs::path outside = base / "outside";
        fs::remove_all(base);
        // In the second round INF is still the link from the first. remove_all() deletes a link
        // without following it, so the outside folder is not emptied this way.
        fs::remove_all(infFolder());
        writeFile(outside / "DRIVER.INF", kDriverInf);
        writeFile(outside / "DRIVER.PNF", "pnf");
        // When INF is the link, INF/OTHER is a real folder reached through it. Testing OTHER alone
        // for being a link would let this file be deleted, so a linked INF has to rule out both
        // folders.
        writeFile(outside / "OTHER" / "OEM2.INF", kDriverInf);
        if (c.infIsLink) {
            fs::create_directory_symlink(outside, infFolder());
        } else {
            writeFile(infFolder() / "OEM1.INF", kDriverInf);
            fs::create_directory_symlink(outside, infFolder() / "OTHER");
        }

        EXPECT_EQ(removeAll(testsupport::sandbox().root), c.expected);

        for (const fs::path& kept :
             {outside / "DRIVER.INF", outside / "DRIVER.PNF", outside / "OTHER" / "OEM2.INF"})
            EXPECT_TRUE(fs::exists(kept)) << kept;
        // The link itself has to survive too, not just what it points to.
        EXPECT_TRUE(fs::is_symlink(c.infIsLink ? infFolder() : infFolder() / "OTHER"));
        EXPECT_FALSE(fs::exists(infFolder() / "OEM1.INF"));
    }
}

TEST(RemovalTest, FilesLargerThanOneReadAreReadToTheEnd)
{
    // Files are read 64 KiB at a time; what lies past the first read, or across reads, counts.
    constexpr std::size_t kRead = 64 * 1024;
    const std::string line(70, 'x');
    // Returns exactly the given number of bytes: the keyword line, as many 71-byte lines as fit,
    // then newlines for the rest. It always ends in a newline, so the id added after it starts a
    // fresh piece. bytes must be at least 7, the length of the keyword line, or the subtraction
    // would wrap round.
    auto filler = [&](std::size_t bytes) {
        std::string text = "OSTREL\n";
        while (text.size() + line.size() + 1 <= bytes)
            text += line + "\n";
        return text + std::string(bytes - text.size(), '\n');
    };
    struct Case {
        const char* name;
        std::string text;
    };
    // One read is 65536 bytes. With filler(kRead - 8) the id starts at 65528, so VEN_8086 ends the
    // first read and &DEV_2415 opens the second. The id and its newline take 18 bytes, so kRead -
    // 18 gives a file of exactly 65536 and kRead - 17 one of 65537.
    const Case cases[] = {
        {"id on the last line of a long file", filler(3 * kRead + 100) + "VEN_8086&DEV_2415\n"},
        {"id cut by the end of the first read", filler(kRead - 8) + "VEN_8086&DEV_2415\n"},
        {"file of exactly one read", filler(kRead - 18) + "VEN_8086&DEV_2415\n"},
        {"file of exactly one read and a byte", filler(kRead - 17) + "VEN_8086&DEV_2415\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(infFolder() / "BIG.INF", c.text);
        removeAll(testsupport::sandbox().root);
        EXPECT_FALSE(fs::exists(infFolder() / "BIG.INF"));
    }
}

// After the opening 5, files 1, 11, 21 and so on each bring a step, of 5 plus the tens already
// passed: file 1 gives 5, file 11 gives 6, file 21 gives 7. That is why 10 files show the same
// steps as one.
TEST(RemovalTest, ProgressStepsOncePerTenFilesAndNeverPasses89)
{
    struct Case {
        int inInf, inOther;
        std::vector<int> expected; // empty: checked by the rule below instead
    };
    const Case cases[] = {
        {0, 0, {5, 100}},           {1, 0, {5, 5, 100}}, {10, 0, {5, 5, 100}}, {11, 0, {5, 5, 6, 100}},
        {20, 5, {5, 5, 6, 7, 100}}, // the count runs on into the OTHER folder
        {0, 25, {5, 5, 6, 7, 100}}, {900, 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inInf << " + " << c.inOther);
        // Starts from an empty folder, since files left from the case before would be counted
        // again.
        fs::remove_all(infFolder());
        fs::create_directories(infFolder());
        for (int i = 0; i < c.inInf; ++i)
            writeFile(infFolder() / ("OEM" + std::to_string(i) + ".INF"), kOtherInf);
        for (int i = 0; i < c.inOther; ++i)
            writeFile(infFolder() / "OTHER" / ("X" + std::to_string(i) + ".inf"), kOtherInf);
        // With ten INFs, counting this file would make eleven and add a 6 to the steps.
        writeFile(infFolder() / "README.TXT", "not counted");
        auto steps = removeAll(testsupport::sandbox().root);
        // An empty list marks the case of 900 + 10. Its 87 steps are the opening 5, the 85 values
        // from 5 to 89 and the closing 100. File 841 brings the 89, and the 69 files after it add
        // no step.
        if (!c.expected.empty()) {
            EXPECT_EQ(steps, c.expected);
        } else {
            // 910 files would reach 96; the bar stops at 89, then jumps to 100.
            ASSERT_EQ(steps.size(), 87u);
            EXPECT_EQ(steps[steps.size() - 2], 89);
            EXPECT_EQ(steps.back(), 100);
            EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
        }
    }
}

TEST(RemovalTest, MissingFoldersAreSkipped)
{
    // A root that does not exist still reports the start and the end.
    EXPECT_EQ(removeAll(testsupport::sandbox().root / "nothing-here"), (std::vector<int>{5, 100}));
    writeFile(infFolder() / "OEM1.INF", kDriverInf);
    // Here INF exists and OTHER does not, which must not keep the files in INF from being handled.
    EXPECT_EQ(removeAll(testsupport::sandbox().root), (std::vector<int>{5, 5, 100}));
    EXPECT_FALSE(fs::exists(infFolder() / "OEM1.INF"));
}

// The option is looked for inside each argument by itself and with its case respected: "-S" does
// not count, quotes around -s do no harm, and "-" followed by "s" is not joined up.
TEST(CommandLineTest, OnlyMinusSChangesAnything)
{
    struct Case {
        std::vector<std::string> arguments;
        bool silent;
    };
    const Case cases[] = {
        {{}, false},
        {{"-s"}, true},
        {{"-S"}, false},
        {{"-xxx", "-s"}, true},
        {{"-id:VEN_8086&DEV_2415", "-xxx"}, false},
        {{"-silent"}, true}, // matched as a substring, as the tool always has
        {{"-", "s"}, false},
        {{"\"-s\""}, true},
    };
    for (const auto& c : cases) {
        std::string shown;
        // The brackets keep the arguments apart in the trace, so "-" and "s" show as [-][s] and
        // not as [-s].
        for (const auto& a : c.arguments)
            shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        EXPECT_EQ(korrin::optionGiven(c.arguments, "-s"), c.silent);
    }
}

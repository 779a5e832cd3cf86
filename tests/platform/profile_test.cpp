/*
 * Tests the reading and editing of INI settings in two layers. The ProfileTextTest group works on
 * strings alone: findValue looks up a key, toInt converts a value, and withValue returns the whole
 * edited text or nothing when it refuses. The ProfileFileTest group applies the same rules to
 * files in the sandbox, where readers return the caller's fallback if no value can be had and
 * writers return an error code. That code is empty on success, so EXPECT_FALSE around a write
 * means that it worked. Edits are compared as whole texts, byte for byte, to show that nothing
 * else changed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/outside_file.h"
#include "platform/profile.h"
#include "sandbox.h"

namespace profile = platform::profile;
using namespace std::string_literals;

namespace {

// Only names the path. The file is absent until a test writes or copies one there, and some tests
// depend on that.
std::filesystem::path iniFile()
{
    return testsupport::sandbox().root / "tumbel.ini";
}

// Binary mode keeps line endings and zero bytes as they are. A missing file reads as an empty
// string, so tests that care about the difference check for existence separately.
std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::filesystem::path copyFixture(const char* name)
{
    // Overwriting matters because the loops copy a fixture over the file that the previous case
    // has changed.
    std::filesystem::copy_file(testsupport::fixture(std::filesystem::path("platform/profile") / name),
                               iniFile(), std::filesystem::copy_options::overwrite_existing);
    return iniFile();
}

// Names of everything in the folder, so a test can tell that no temporary was left behind.
std::vector<std::string> folderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to make the comparison
    // stable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(ProfileTextTest, FindsValuesByTheReadingRules)
{
    struct Case {
        const char* what;
        std::string text;
        const char* section;
        const char* key;
        // nullopt means the key was not found, which differs from an empty string, a key that is
        // present without a value.
        std::optional<std::string> expected;
    };
    // Section and key match without regard to case, and the search ends at the first match. In
    // "first section wins" the key stands under a second [s] and is therefore not found. Quotes
    // are removed only as a matching pair. A zero byte ends a value, so "ab\0cd" reads as "ab",
    // but in a key it makes a different name, so "k\0" is passed over and the next line supplies
    // the 2. LF, CRLF and a bare CR each end a line, even within one text.
    const std::vector<Case> cases = {
        {"plain", "[Settings]\nRepeat=2\n", "Settings", "Repeat", "2"},
        {"section and key in another case", "[SETTINGS]\nrePeat=2\n", "Settings", "REPEAT", "2"},
        {"blanks around everything", "  [ Settings ]  \n\t Repeat \t=\t 2 \t\n", "Settings", "Repeat", "2"},
        {"CRLF endings", "[Settings]\r\nRepeat=2\r\nMute=1\r\n", "Settings", "Repeat", "2"},
        {"empty value is present", "[Settings]\nSkin_File=\n", "Settings", "Skin_File", ""},
        {"'=' inside the value", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"key with inner spaces", "[S]\nCustom Key = x\n", "S", "Custom Key", "x"},
        {"double quotes removed", "[S]\nk= \"a b\" \n", "S", "k", "a b"},
        {"single quotes removed", "[S]\nk='a b'\n", "S", "k", "a b"},
        {"unmatched quotes kept", "[S]\nk=\"a b'\n", "S", "k", "\"a b'"},
        {"a lone quote kept", "[S]\nk=\"\n", "S", "k", "\""},
        {"first key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        {"first section wins", "[S]\na=1\n[s]\nk=2\n", "S", "k", std::nullopt},
        {"key in a later section", "[A]\nx=1\n[S]\nk=2\n", "S", "k", "2"},
        {"key of another section", "[S]\nx=1\n[A]\nk=2\n", "S", "k", std::nullopt},
        {"entry before any section", "k=1\n[S]\n", "S", "k", std::nullopt},
        {"commented-out key", "[S]\n;k=1\n", "S", "k", std::nullopt},
        {"line without '='", "[S]\nk\n", "S", "k", std::nullopt},
        {"header without ']'", "[S\nk=1\n", "S", "k", "1"},
        {"text after ']' ignored", "[S] trailing\nk=1\n", "S", "k", "1"},
        {"last line without ending", "[S]\nk=7", "S", "k", "7"},
        {"missing section", "[A]\nk=1\n", "S", "k", std::nullopt},
        {"empty text", "", "S", "k", std::nullopt},
        {"value ends at a zero byte", "[S]\nk=ab\0cd\n"s, "S", "k", "ab"},
        {"zero byte in a key", "[S]\nk\0=1\nk=2\n"s, "S", "k", "2"},
        {"bare CR endings", "[S]\rk=1\r", "S", "k", "1"},
        {"CR, LF and CRLF in one text", "[A]\rx=1\n[S]\r\nk=2\r", "S", "k", "2"},
        {"a bare CR before a CRLF ends an empty line", "[S]\r\r\nk=3", "S", "k", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = profile::findValue(c.text, c.section, c.key);
        // Presence is compared first, so a missing key cannot pass for an empty value.
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            EXPECT_EQ(std::string(*found), *c.expected);
        }
    }
}

TEST(ProfileTextTest, ConvertsIntegersTheClassicWay)
{
    // Leading blanks and one sign are accepted, then digits count up to the first other character;
    // without digits the result is 0. "0x1F" stops at the x and gives 0, and "--5" fails at the
    // second sign. Values out of range stop at the nearest limit: 2147483648 becomes INT_MAX,
    // while -2147483648 still fits exactly.
    const std::vector<std::pair<std::string, int>> cases = {
        {"0", 0},
        {"-3000", -3000},
        {"+42", 42},
        {"  \t17", 17},
        {"150px", 150},
        {"12 34", 12},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"--5", 0},
        {"0x1F", 0},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999999", INT_MIN},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(profile::toInt(text), expected) << '"' << text << '"';
}

TEST(ProfileTextTest, RefusesNamesAndValuesThatCouldNotBeReadBack)
{
    struct Case {
        const char* section;
        const char* key;
        std::string value;
    };
    // Each of these would come back differently from what was written. The section "S]" would end
    // at its first bracket, outer blanks are trimmed on reading, and the key "k=" with the value
    // "v" would read as key "k" with "=v". A key that starts with ';' becomes a comment and one
    // with '[' a header. A line break in a value would start a line of its own, here a second key,
    // and a zero byte would cut the value short.
    const std::vector<Case> refused = {
        {"", "k", "v"},
        {"S]", "k", "v"},
        {" S", "k", "v"},
        {"S\n", "k", "v"},
        {"S", "", "v"},
        {"S", "k=", "v"},
        {"S", ";k", "v"},
        {"S", "[k", "v"},
        {"S", "k ", "v"},
        {"S", "k\r", "v"},
        {"S", "k", "v\nk2=injected"},
        {"S", "k", "v\r"},
        {"S", "k", "v\0w"s},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
        EXPECT_FALSE(profile::withValue("[S]\nk=1\n", c.section, c.key, c.value));
    }
    // Allowed as they are written: a ']' in a key, blanks inside names, '=' and quotes in values.
    EXPECT_TRUE(profile::withValue("", "My Section", "a]b c", "=\"x\"="));
}

// New lines take the ending that most lines of the text use. "[S]\na=1\r\nb=2\r\n" has one LF and
// two CRLF, so CRLF is chosen; in a tie the ending seen first wins, and empty text gets CRLF. One
// case departs from the majority: four bare CRs outnumber two LFs, but "k=1\r" in front of the
// empty line's "\n" would merge into a single CRLF and swallow that line, so LF is used.
TEST(ProfileTextTest, EditsTouchOnlyTheLineThatChanges)
{
    struct Case {
        const char* what;
        std::string before;
        const char* section;
        const char* key;
        // nullopt asks for the key to be removed; an empty string would keep the key and clear its
        // value.
        std::optional<std::string> value;
        std::string after;
    };
    // A replacement changes everything from the start of the value to the line ending, so "; old"
    // goes with the old value, while the key's spelling and the blanks around '=' stay. A new key
    // follows the last entry of the first matching section, ahead of the blank lines and comments
    // that lead to the next one. If the line before it has no ending, it gets one first; a
    // replaced last line stays without.
    const std::vector<Case> cases = {
        {"create in empty text", "", "Settings", "Repeat", "1", "[Settings]\r\nRepeat=1\r\n"},
        {"replace keeps spelling, blanks and ending", "[S]\r\n  rePeat = 1 ; old\r\nx=2\r\n", "s", "Repeat",
         "3", "[S]\r\n  rePeat = 3\r\nx=2\r\n"},
        {"replace an empty value", "[S]\nk=\n", "S", "k", "5", "[S]\nk=5\n"},
        {"replace the last line without ending", "[S]\nk=1", "S", "k", "2", "[S]\nk=2"},
        {"new key after the last entry, before comments", "[S]\na=1\n\n; about T\n[T]\n", "S", "b", "2",
         "[S]\na=1\nb=2\n\n; about T\n[T]\n"},
        {"new key right after a bare header", "[S]\n; note\n[T]\n", "S", "k", "1", "[S]\nk=1\n; note\n[T]\n"},
        {"new key after a header without ending", "[S]", "S", "k", "1", "[S]\r\nk=1\r\n"},
        {"new key after an entry without ending", "[S]\na=1", "S", "k", "1", "[S]\na=1\nk=1\n"},
        {"new key in CRLF text", "[S]\r\na=1\r\n", "S", "k", "1", "[S]\r\na=1\r\nk=1\r\n"},
        {"new key goes to the first matching section", "[S]\na=1\n[s]\nb=2\n", "S", "b", "3",
         "[S]\na=1\nb=3\n[s]\nb=2\n"},
        {"new section appended", "; only a comment\n", "Recording", "SampRate", "1011",
         "; only a comment\n[Recording]\nSampRate=1011\n"},
        {"new section after a last line without ending", "[A]\nx=1", "B", "k", "1", "[A]\nx=1\n[B]\nk=1\n"},
        {"new section in CRLF text", "[A]\r\nx=1\r\n", "B", "k", "1", "[A]\r\nx=1\r\n[B]\r\nk=1\r\n"},
        {"new key in bare-CR text", "[S]\ra=1\r[T]\r", "S", "k", "1", "[S]\ra=1\rk=1\r[T]\r"},
        {"new section in bare-CR text", "[A]\rx=1", "B", "k", "1", "[A]\rx=1\r[B]\rk=1\r"},
        {"most lines decide the ending, not the first", "[S]\na=1\r\nb=2\r\n", "S", "c", "1",
         "[S]\na=1\r\nb=2\r\nc=1\r\n"},
        {"a tie goes to the ending seen first", "[S]\r\na=1\n", "S", "k", "1", "[S]\r\na=1\nk=1\r\n"},
        {"a bare CR never joins the LF of an empty line after it", "[S]\ra=1\n\n;c\r;d\r;e\r", "S", "k", "1",
         "[S]\ra=1\nk=1\n\n;c\r;d\r;e\r"},
        {"header without ']' counts as the section", "[S\na=1\n", "S", "k", "1", "[S\na=1\nk=1\n"},
        {"remove takes the line and its ending", "[S]\r\na=1\r\nk=2\r\nb=3\r\n", "S", "K", std::nullopt,
         "[S]\r\na=1\r\nb=3\r\n"},
        {"remove a missing key", "[S]\na=1\n", "S", "k", std::nullopt, "[S]\na=1\n"},
        {"remove from a missing section", "", "S", "k", std::nullopt, ""},
        {"remove only the first match", "[S]\nk=1\nk=2\n", "S", "k", std::nullopt, "[S]\nk=2\n"},
        {"zero bytes elsewhere survive", "[S]\nk=1\0x\nj=\0\n"s, "S", "j", "2", "[S]\nk=1\0x\nj=2\n"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The conversion is spelled out because withValue takes an optional string_view. The view
        // points into c.value, which outlives the call.
        const std::optional<std::string> edited = profile::withValue(
            c.before, c.section, c.key, c.value ? std::optional<std::string_view>(*c.value) : std::nullopt);
        // Removing something that is not there still returns the text, unchanged; an empty result
        // would mean a refusal.
        ASSERT_TRUE(edited);
        EXPECT_EQ(*edited, c.after);
    }
}

TEST(ProfileFileTest, ReadsHandEditedFiles)
{
    struct Case {
        const char* fixture;
        const char* section;
        const char* key;
        int intFallback;
        int expectedInt;
        std::string expectedText; // read with the fallback "-" into a 128-byte buffer
    };
    // Where a key is missing, the fallbacks must come back: the given number from readInt and "-"
    // from readString. In the odd-lines fixture "Repeat=3" stands before any section and Volume
    // only in a second [SETTINGS], so neither is found, while "[Recording" counts as a header
    // without its bracket. In the zero-bytes fixture the section name contains a zero byte and so
    // does not match "Other". Text that is no number, such as a path, reads as 0.
    const std::vector<Case> cases = {
        {"hand-edited-crlf.ini", "Settings", "Repeat", 0, 2, "2"},
        {"hand-edited-crlf.ini", "SETTINGS", "volume", 0, -1500, "-1500"},
        {"hand-edited-crlf.ini", "Settings", "Check_Audio_CD", 0, 1, "1"},
        {"hand-edited-crlf.ini", "Settings", "Skin_File", 0, 0, "/home/ada/skins/blue moon.bmp"},
        {"hand-edited-crlf.ini", "Settings", "Custom Key", 0, 0, "a=b=c"},
        {"hand-edited-crlf.ini", "Settings", "Position_X", 150, 150, "-"},
        {"hand-edited-crlf.ini", "Recording", "SampRate", 1011, 1010, "1010"},
        {"hand-edited-crlf.ini", "Recording", "Channels", 1017, 1017, "-"},
        {"odd-lines-no-final-newline.ini", "Settings", "Repeat", 9, 9, "-"},
        {"odd-lines-no-final-newline.ini", "Recording", "SampRate", 1011, 1009, "1009"},
        {"odd-lines-no-final-newline.ini", "Settings", "Mute", 5, 1, "1"},
        {"odd-lines-no-final-newline.ini", "Settings", "Volume", 5, 5, "-"},
        {"zero-bytes.ini", "Settings", "Skin_File", 0, 0, "/skins/a"},
        {"zero-bytes.ini", "Settings", "Volume", 0, -7, "-7"},
        {"zero-bytes.ini", "Other", "Repeat", 3, 3, "-"},
        {"bare-cr.ini", "Settings", "Repeat", 0, 2, "2"},
        {"bare-cr.ini", "Settings", "Volume", 0, -1500, "-1500"},
        {"bare-cr.ini", "Settings", "Skin_File", 0, 0, "/skins/red.bmp"},
        {"bare-cr.ini", "Recording", "SampRate", 1011, 1010, "1010"},
        {"mixed-endings.ini", "Settings", "Repeat", 0, 1, "1"},
        {"mixed-endings.ini", "Settings", "Mute", 0, 1, "1"},
        {"mixed-endings.ini", "Settings", "Volume", 0, -20, "-20"},
        {"mixed-endings.ini", "Recording", "SampRate", 1011, 1012, "1012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.section + "/" + c.key);
        const auto file = copyFixture(c.fixture);
        EXPECT_EQ(profile::readInt(file, c.section, c.key, c.intFallback), c.expectedInt);
        EXPECT_EQ(profile::readString(file, c.section, c.key, "-", 128), c.expectedText);
    }
}

TEST(ProfileFileTest, WritesKeepEveryOtherByteOfHandEditedFiles)
{
    struct Case {
        const char* fixture;
        const char* section;
        const char* key;
        std::optional<std::string> value;
        std::string after;
    };
    const std::string handEdited = readBytes(testsupport::fixture("platform/profile/hand-edited-crlf.ini"));
    // Builds the expected text from the fixture by changing the first occurrence of one piece. If
    // the piece is not in the fixture, find returns npos and replace throws std::out_of_range, so
    // a changed fixture cannot pass unnoticed.
    const auto replaced = [&](std::string_view from, std::string_view to) {
        std::string text = handEdited;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The key stays "repeat = " as the file spells it, though the call says "Repeat". An empty
    // value keeps the line as "Skin_File=", while nullopt removes it. In the odd-lines file the
    // new Volume goes into the first [Settings], where readers look, and the one under [SETTINGS]
    // is left alone. The bytes after the zero in the skin path survive, although a reader never
    // returns them.
    const std::vector<Case> cases = {
        {"hand-edited-crlf.ini", "Settings", "Repeat", "0", replaced("repeat = 2\r\n", "repeat = 0\r\n")},
        {"hand-edited-crlf.ini", "Settings", "Skin_File", "",
         replaced("Skin_File=\"/home/ada/skins/blue moon.bmp\"\r\n", "Skin_File=\r\n")},
        {"hand-edited-crlf.ini", "Settings", "Mute", "1", replaced("a=b=c\r\n", "a=b=c\r\nMute=1\r\n")},
        {"hand-edited-crlf.ini", "Settings", "Volume", std::nullopt, replaced("Volume=-1500\r\n", "")},
        {"hand-edited-crlf.ini", "Recording", "Channels", "1017", handEdited + "Channels=1017\r\n"},
        {"odd-lines-no-final-newline.ini", "Settings", "Volume", "-20",
         "Repeat=3\n[Recording\nSampRate = 1009\n[Settings]\nNote without equals sign\nMute=1\nVolume=-20\n"
         "[SETTINGS]\nMute=0\nVolume=-10"},
        {"odd-lines-no-final-newline.ini", "Extra", "k", "v",
         "Repeat=3\n[Recording\nSampRate = 1009\n[Settings]\nNote without equals sign\nMute=1\n"
         "[SETTINGS]\nMute=0\nVolume=-10\n[Extra]\nk=v\n"},
        {"zero-bytes.ini", "Settings", "Volume", "-8",
         "[Settings]\nSkin_File=/skins/a\0hidden.bmp\nVolume=-8\n[Other\0]\nRepeat=1\n"s},
        {"bare-cr.ini", "Settings", "Repeat", "0",
         "[Settings]\rRepeat=0\rVolume=-1500\rSkin_File=/skins/red.bmp\r[Recording]\rSampRate=1010\r"},
        {"bare-cr.ini", "Settings", "Mute", "1",
         "[Settings]\rRepeat=2\rVolume=-1500\rSkin_File=/skins/"
         "red.bmp\rMute=1\r[Recording]\rSampRate=1010\r"},
        {"bare-cr.ini", "Extra", "k", "v",
         "[Settings]\rRepeat=2\rVolume=-1500\rSkin_File=/skins/"
         "red.bmp\r[Recording]\rSampRate=1010\r[Extra]\rk=v\r"},
        {"mixed-endings.ini", "Settings", "Mute", "0",
         "; edited on three systems\r\n[Settings]\r\nRepeat=1\nMute=0\rVolume=-20\r\n\r\n[Recording]\r\n"
         "SampRate=1012\r\n"},
        {"mixed-endings.ini", "Settings", "Repeat", std::nullopt,
         "; edited on three "
         "systems\r\n[Settings]\r\nMute=1\rVolume=-20\r\n\r\n[Recording]\r\nSampRate=1012\r\n"},
        {"mixed-endings.ini", "Settings", "Position_X", "400",
         "; edited on three systems\r\n[Settings]\r\nRepeat=1\nMute=1\rVolume=-20\r\nPosition_X=400\r\n\r\n"
         "[Recording]\r\nSampRate=1012\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.section + "/" + c.key);
        const auto file = copyFixture(c.fixture);
        // The file functions split what withValue does with one optional argument: writeString
        // sets a value and removeKey deletes the line.
        const std::error_code error = c.value ? profile::writeString(file, c.section, c.key, *c.value)
                                              : profile::removeKey(file, c.section, c.key);
        EXPECT_FALSE(error) << error.message();
        EXPECT_EQ(readBytes(file), c.after);
    }
}

// The player's settings over several runs: defaults without a file, the shutdown's writes, a
// hand-added key that the program never writes, and the recorder's own section.
TEST(ProfileFileTest, SettingsSurviveRunsAndHandEdits)
{
    const auto file = iniFile();
    EXPECT_EQ(profile::readInt(file, "Settings", "Position_X", 150), 150);
    EXPECT_EQ(profile::readString(file, "Settings", "Skin_File", "", 128), "");
    // Reading defaults must not create the file.
    EXPECT_FALSE(std::filesystem::exists(file));

    // Six separate writes, each of which rereads what the earlier ones left. On the first run
    // their order decides the order of the lines; later runs replace the values in place.
    const auto save = [&](int repeat, int mute, int volume, int x, int y, const std::string& skin) {
        EXPECT_FALSE(profile::writeInt(file, "Settings", "Repeat", repeat));
        EXPECT_FALSE(profile::writeInt(file, "Settings", "Mute", mute));
        EXPECT_FALSE(profile::writeInt(file, "Settings", "Volume", volume));
        EXPECT_FALSE(profile::writeInt(file, "Settings", "Position_X", x));
        EXPECT_FALSE(profile::writeInt(file, "Settings", "Position_Y", y));
        EXPECT_FALSE(profile::writeString(file, "Settings", "Skin_File", skin));
    };
    save(0, 0, 0, 400, 300, "");
    // The file starts out empty, so its lines end in CRLF. The empty skin is still written, as a
    // key without a value.
    EXPECT_EQ(readBytes(file),
              "[Settings]\r\nRepeat=0\r\nMute=0\r\nVolume=0\r\nPosition_X=400\r\nPosition_Y=300\r\n"
              "Skin_File=\r\n");
    EXPECT_EQ(profile::readInt(file, "Settings", "Position_X", 150), 400);
    EXPECT_EQ(profile::readInt(file, "Settings", "Position_Y", 150), 300);

    // Adds a line by hand at the end of [Settings]. The second save must change the lines above it
    // and leave this one where it is.
    writeBytes(file, readBytes(file) + "Check_Audio_CD=1\r\n");
    save(3, 1, -3000, -5, 20, "/skins/red.bmp");
    // The first of these writes appends the [Recording] section, and the next two add their keys
    // below it.
    EXPECT_FALSE(profile::writeInt(file, "Recording", "SampRate", 1011));
    EXPECT_FALSE(profile::writeInt(file, "Recording", "SampSize", 1015));
    EXPECT_FALSE(profile::writeInt(file, "Recording", "Channels", 1017));
    EXPECT_EQ(readBytes(file),
              "[Settings]\r\nRepeat=3\r\nMute=1\r\nVolume=-3000\r\nPosition_X=-5\r\nPosition_Y=20\r\n"
              "Skin_File=/skins/red.bmp\r\nCheck_Audio_CD=1\r\n"
              "[Recording]\r\nSampRate=1011\r\nSampSize=1015\r\nChannels=1017\r\n");
    EXPECT_EQ(profile::readInt(file, "Settings", "Check_Audio_CD", 0), 1);
    EXPECT_EQ(profile::readInt(file, "Settings", "Volume", 0), -3000);
    EXPECT_EQ(folderEntries(file.parent_path()), std::vector<std::string>{"tumbel.ini"});

    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Clearing the allowed bits leaves only the excess: 0664 would leave 020 and fail, while 0600
    // leaves nothing.
    EXPECT_EQ(info.st_mode & 0777 & ~0644u, 0u); // never more than 0644 whatever the umask
    EXPECT_NE(info.st_mode & 0600, 0u);
}

TEST(ProfileFileTest, TextIsCutToTheBuffer)
{
    const auto file = iniFile();
    writeBytes(file, "[Settings]\nSkin_File=" + std::string(300, 's') + "\n");
    // The size counts a terminating zero, as for a C buffer: 128 leaves room for 127 characters,
    // and both 0 and 1 leave none. At 1000 the whole text of 300 fits.
    const std::vector<std::pair<std::size_t, std::size_t>> cases = {
        {0, 0}, {1, 0}, {2, 1}, {128, 127}, {1000, 300}};
    for (const auto& [bufferSize, length] : cases) {
        EXPECT_EQ(profile::readString(file, "Settings", "Skin_File", "", bufferSize),
                  std::string(length, 's'))
            << bufferSize;
        // The key is missing here, so the fallback is returned, and it is cut by the same rule as
        // a stored value.
        EXPECT_EQ(profile::readString(file, "Settings", "Other", std::string(300, 's'), bufferSize),
                  std::string(length, 's'))
            << "fallback, " << bufferSize;
    }
}

TEST(ProfileFileTest, WritesCreateMissingFoldersOrSayWhyNot)
{
    // Neither "new" nor "folder" exists, so the write has to create both levels before the file.
    const auto file = testsupport::sandbox().root / "new" / "folder" / "tumbel.ini";
    EXPECT_FALSE(profile::writeInt(file, "Recording", "SampRate", 1012));
    EXPECT_EQ(readBytes(file), "[Recording]\r\nSampRate=1012\r\n");
    // Removing from a missing file creates nothing.
    const auto other = testsupport::sandbox().root / "absent.ini";
    EXPECT_FALSE(profile::removeKey(other, "Settings", "Repeat"));
    EXPECT_FALSE(std::filesystem::exists(other));

    // A file where a folder should be: the failure reaches the caller and nothing is created.
    writeBytes(testsupport::sandbox().root / "plain", "not a folder");
    const auto blocked = testsupport::sandbox().root / "plain" / "tumbel.ini";
    // The path leads through a regular file, so no folder can be made there. The write reports
    // this, while the read below quietly returns its fallback.
    EXPECT_EQ(profile::writeInt(blocked, "Settings", "Repeat", 1), std::errc::not_a_directory);
    EXPECT_EQ(profile::readInt(blocked, "Settings", "Repeat", 4), 4);
    EXPECT_EQ(readBytes(testsupport::sandbox().root / "plain"), "not a folder");
}

// Files that cannot be read give defaults, and are never replaced by what little could be read.
TEST(ProfileFileTest, UnreadableFilesGiveDefaultsAndStayUntouched)
{
    const auto file = iniFile();
    struct Case {
        const char* what;
        std::function<void()> make;
        std::error_code writeError;
    };
    // The valid lines come first on purpose: a reader that stopped at the limit and used what it
    // had would return 2 instead of the fallback 7. The text exceeds the limit by 21 bytes, 20 for
    // the two lines and one for the last line break.
    const std::string huge = "[Settings]\nRepeat=2\n" + std::string(profile::kMaxFileSize, ';') + "\n";
    const std::vector<Case> cases = {
        {"larger than the limit", [&] { writeBytes(file, huge); },
         make_error_code(std::errc::file_too_large)},
        {"a folder", [&] { std::filesystem::create_directory(file); },
         make_error_code(std::errc::is_a_directory)},
        {"a FIFO (must not block)", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         make_error_code(platform::FileError::NotRegular)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left a file, a folder or a FIFO at this path; remove_all
        // clears any of them.
        std::filesystem::remove_all(file);
        c.make();
        // Compared again after the write, because a writer that swaps in a new file could
        // otherwise turn the folder or the FIFO into a regular file.
        const auto before = std::filesystem::status(file).type();
        EXPECT_EQ(profile::readInt(file, "Settings", "Repeat", 7), 7);
        EXPECT_EQ(profile::readString(file, "Settings", "Repeat", "dflt", 128), "dflt");
        EXPECT_EQ(profile::writeInt(file, "Settings", "Repeat", 1), c.writeError);
        EXPECT_EQ(std::filesystem::status(file).type(), before);
    }
    // The last case leaves a FIFO here, and opening it for writing would wait for a reader, so it
    // is removed before the file is written.
    std::filesystem::remove(file);
    writeBytes(file, huge);
    // Removing a key rewrites the file as well, so it is bound by the same size limit and must
    // leave every byte in place.
    EXPECT_EQ(profile::removeKey(file, "Settings", "Repeat"), std::errc::file_too_large);
    EXPECT_EQ(readBytes(file), huge);
}

TEST(ProfileFileTest, RefusedWritesLeaveTheFileAsItWas)
{
    const auto file = copyFixture("hand-edited-crlf.ini");
    const std::string before = readBytes(file);
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        std::string value;
        std::errc error;
    };
    // The break in the first value would otherwise start a section named Evil. In the last case
    // the value alone is as long as the limit, so together with its key and the rest of the file
    // the text must exceed it.
    const std::vector<Case> cases = {
        {"line break in the value", "Settings", "Skin_File", "/a\n[Evil]", std::errc::invalid_argument},
        {"zero byte in the value", "Settings", "Skin_File", "/a\0b"s, std::errc::invalid_argument},
        {"'=' in the key", "Settings", "a=b", "1", std::errc::invalid_argument},
        {"']' in the section", "Set]tings", "k", "1", std::errc::invalid_argument},
        {"a file beyond the limit", "Settings", "Skin_File", std::string(profile::kMaxFileSize, 'x'),
         std::errc::file_too_large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(profile::writeString(file, c.section, c.key, c.value), std::make_error_code(c.error));
        EXPECT_EQ(readBytes(file), before);
    }
    // A refused write must not leave a temporary file behind either.
    EXPECT_EQ(folderEntries(file.parent_path()), std::vector<std::string>{"tumbel.ini"});
}

TEST(ProfileFileTest, NeverWritesThroughASymbolicLink)
{
    // The target lies outside the folder of the INI file, so a write that followed the link would
    // change a file elsewhere.
    const auto elsewhere = testsupport::sandbox().base / "elsewhere.ini";
    writeBytes(elsewhere, "[Settings]\nRepeat=2\n");
    const auto file = iniFile();
    std::filesystem::create_symlink(elsewhere, file);

    EXPECT_EQ(profile::readInt(file, "Settings", "Repeat", 0), 2); // reading follows the link
    // The new file holds the text read through the link plus the new key and takes the place of
    // the link itself. Its target keeps its old content, as the checks below show.
    EXPECT_FALSE(profile::writeInt(file, "Settings", "Mute", 1));
    EXPECT_EQ(readBytes(elsewhere), "[Settings]\nRepeat=2\n");
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(readBytes(file), "[Settings]\nRepeat=2\nMute=1\n");

    // A dangling link counts as no file; it is replaced, nothing is created at its destination.
    const auto dangling = testsupport::sandbox().root / "dangling.ini";
    const auto target = testsupport::sandbox().base / "never-created.ini";
    std::filesystem::create_symlink(target, dangling);
    EXPECT_FALSE(profile::writeInt(dangling, "Settings", "Repeat", 1));
    EXPECT_FALSE(std::filesystem::exists(target));
    // Nothing could be read through the link, so the text was built from empty and ends its lines
    // in CRLF, unlike the LF text above.
    EXPECT_EQ(readBytes(dangling), "[Settings]\r\nRepeat=1\r\n");
}

// brantel-stub and mkversionpe as programs: spawned from the build, talking to the platform
// services of this process through the sandbox's runtime directory and system root.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/fileversion.h"
#include "platform/messages.h"
#include "sandbox.h"

namespace msg = platform::messages;

namespace {

using Child = testsupport::ChildProcess;

// Joins the tool's name to the build's binary directory, so the program that runs is the one from
// this build and the PATH plays no part.
Child spawn(const std::string& tool, std::vector<std::string> args)
{
    return testsupport::spawnProgram(std::string(OSTREL_BIN_DIR) + "/" + tool, std::move(args));
}

std::string readFile(const std::filesystem::path& file)
{
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // failed comparison in the caller.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(BrantelStub, PrintsEachMessageUntilItsCount)
{
    Child stub = spawn("brantel-stub", {"--count", "3"});
    // The stub's "ready" line is the signal that its class can be looked up. Calling findWindow
    // before it would race with the child's start.
    ASSERT_EQ(stub.readLine(), "ready");
    auto tray = msg::findWindow("BrantelClass");
    ASSERT_TRUE(tray);
    // Three posts use up the count of 3. The values show the printed forms: message and wparam in
    // lower-case hexadecimal, lparam in signed decimal, so -1 stays "-1".
    EXPECT_TRUE(msg::post(*tray, 0x406, 0x3A00007, 0));
    EXPECT_TRUE(msg::post(*tray, 0x405, 1, 0));
    EXPECT_TRUE(msg::post(*tray, 0x406, 0, -1));
    EXPECT_EQ(stub.readLine(), "0x406 wparam=0x3a00007 lparam=0");
    EXPECT_EQ(stub.readLine(), "0x405 wparam=0x1 lparam=0");
    EXPECT_EQ(stub.readLine(), "0x406 wparam=0x0 lparam=-1");
    // Nothing may follow the third line, and the stub must then end by itself, as no signal is
    // sent.
    EXPECT_EQ(stub.readAll(stub.out), "");
    EXPECT_EQ(stub.wait(), 0);
    EXPECT_FALSE(msg::findWindow("BrantelClass"));
}

TEST(BrantelStub, EndsOnSigtermAndUnregisters)
{
    Child stub = spawn("brantel-stub", {});
    ASSERT_EQ(stub.readLine(), "ready");
    // Without this check the lookup after the signal would also pass if the class had never been
    // registered.
    ASSERT_TRUE(msg::findWindow("BrantelClass"));
    ::kill(stub.pid, SIGTERM);
    EXPECT_EQ(stub.wait(), 0);
    EXPECT_FALSE(msg::findWindow("BrantelClass"));
    // The file behind the port has to go as well as the lookup's answer.
    EXPECT_FALSE(std::filesystem::exists(msg::portPath("BrantelClass")));
}

TEST(BrantelStub, RefusesAClassAnotherProgramHolds)
{
    // The holder lives until the end of the test, so the name stays taken for the stub's whole
    // run.
    msg::MessagePort holder("BrantelClass");
    ASSERT_TRUE(holder.isOpen()) << holder.error();
    Child stub = spawn("brantel-stub", {});
    // No "ready" may appear here, or a caller waiting for that line would take the refused stub
    // for a running one.
    EXPECT_EQ(stub.readAll(stub.out), "");
    EXPECT_NE(stub.readAll(stub.err).find("registered by another program"), std::string::npos);
    EXPECT_EQ(stub.wait(), 1);
}

TEST(BrantelStub, ArgumentsAndHelp)
{
    Child help = spawn("brantel-stub", {"--help"});
    EXPECT_NE(help.readAll(help.out).find("0x<message> wparam=0x<wparam> lparam=<lparam>"),
              std::string::npos);
    EXPECT_EQ(help.wait(), 0);
    // A zero count, trailing letters after a number, an option without its value and an unknown
    // option each end with 2, which keeps usage errors apart from the 1 of a class already held.
    for (std::vector<std::string> bad :
         {std::vector<std::string>{"--count", "0"}, {"--count", "2x"}, {"--count"}, {"--bogus"}}) {
        Child stub = spawn("brantel-stub", bad);
        EXPECT_EQ(stub.wait(), 2) << bad.front();
    }
}

TEST(Mkversionpe, WritesAnImageWithTheRequestedVersion)
{
    const auto out = testsupport::sandbox().base / "out" / "nubrex.sys";
    Child tool =
        spawn("mkversionpe", {out.string(), "--version", "5.10.0.3600", "--description", "Test driver"});
    EXPECT_EQ(tool.wait(), 0);
    auto version = platform::readFileVersion(out);
    ASSERT_TRUE(version);
    EXPECT_EQ(platform::formatFileVersion(*version), "5.10.0.3600");
    const std::u16string description = u"Test driver";
    // The 11 characters become 22 bytes. The length is passed explicitly because every second byte
    // is zero and would end a C string at once.
    const std::string bytes(reinterpret_cast<const char*>(description.data()), description.size() * 2);
    EXPECT_NE(readFile(out).find(bytes), std::string::npos) << "FileDescription is stored as UTF-16";
}

TEST(Mkversionpe, ImageIsAcceptedByAnotherPeReader)
{
    if (::access("/usr/bin/objdump", X_OK) != 0)
        GTEST_SKIP() << "objdump is not installed";
    const auto out = testsupport::sandbox().base / "nubrex.sys";
    ASSERT_EQ(spawn("mkversionpe", {out.string()}).wait(), 0);
    // spawn reaches only programs in the build directory, so this child is put together by hand:
    // process id, read end of its output, and an error stream opened on /dev/null that ends at
    // once.
    Child objdump = [&] {
        int outPipe[2];
        // Close-on-exec keeps both pipe ends out of objdump. The copy dup2 makes on standard
        // output does not inherit the flag and stays open.
        EXPECT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(outPipe[1], STDOUT_FILENO);
            ::execl("/usr/bin/objdump", "objdump", "-p", out.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(outPipe[1]);
        // The parent has closed its write end by now; with it open, reading the output would never
        // reach the end.
        return Child{pid, outPipe[0], ::open("/dev/null", O_RDONLY | O_CLOEXEC)};
    }();
    // Output is drained before the wait, since a dump larger than the pipe's buffer would leave
    // objdump blocked on writing while the test waited for it.
    const std::string dump = objdump.readAll(objdump.out);
    EXPECT_EQ(objdump.wait(), 0);
    EXPECT_NE(dump.find("file format pei-i386"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Type Table"), std::string::npos) << dump;
    // Resource type 0x10 is 16, the number of RT_VERSION.
    EXPECT_NE(dump.find("Entry: ID: 0x000010"), std::string::npos) << "RT_VERSION\n" << dump;
}

TEST(Mkversionpe, RefusesBadArgumentsWithoutWriting)
{
    const auto out = testsupport::sandbox().base / "bad.sys";
    // 65536 is one more than a 16-bit version part can hold. The others have two parts instead of
    // four, no value, no output path, and one path too many.
    for (std::vector<std::string> bad : {std::vector<std::string>{out.string(), "--version", "5.10.0.65536"},
                                         {out.string(), "--version", "5.10"},
                                         {out.string(), "--version"},
                                         {},
                                         {out.string(), "second"}}) {
        Child tool = spawn("mkversionpe", bad);
        EXPECT_EQ(tool.wait(), 2);
    }
    // One check after the loop is enough, because the lists that name an output all name this one.
    EXPECT_FALSE(std::filesystem::exists(out));
}

namespace {

// The test sound's generator writes its output as atomically as the programs do: a link planted
// at a predictable temporary name, or at the output itself, is never written through.
TEST(Mkwav, NeverWritesThroughAPlantedLink)
{
    const auto dir = testsupport::sandbox().base / "sound";
    const auto victim = testsupport::sandbox().base / "victim";
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool runs.
    std::ofstream(victim) << "precious";
    for (const char* name : {"test.wav.tmp", ".test.wav.tmp", "test.wav"})
        std::filesystem::create_symlink(victim, dir / name);

    Child tool = spawn("mkwav", {(dir / "test.wav").string()});
    EXPECT_EQ(tool.wait(), 0);
    EXPECT_EQ(readFile(victim), "precious");
    // Replacing the directory entry, as a rename does, removes the link; writing through it would
    // have left it in place.
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "test.wav"));
    EXPECT_EQ(readFile(dir / "test.wav").substr(0, 4), "RIFF");
}

} // namespace

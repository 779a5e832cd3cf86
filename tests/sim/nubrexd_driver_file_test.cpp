// nubrexd installs the driver's file with its version resource when it starts, rewriting it only
// when it is missing or different.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/fileversion.h"
#include "platform/pe_writer.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;

fs::path driverFile()
{
    return testsupport::sandbox().root / "system32" / "drivers" / "nubrex.sys";
}

// Runs nubrexd in the foreground until it says it is serving (it installs the file before), then
// stops it with SIGTERM. Returns its exit status.
int runUntilServing()
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    std::string program = std::string(OSTREL_BIN_DIR) + "/nubrexd";
    std::string machine = std::string(OSTREL_SOURCE_DIR) + "/sim/machines/default.json";
    std::string runtime = (testsupport::sandbox().runtime / "nubrexd").string();
    std::vector<char*> argv{program.data(), const_cast<char*>("--machine"),
                            machine.data(), const_cast<char*>("--runtime-dir"),
                            runtime.data(), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string line;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        line.push_back(c);
    ::close(pipeFds[0]);
    EXPECT_EQ(line.rfind("nubrexd: serving", 0), 0u) << line;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(NubrexdDriverFile, InstalledAtStartWithItsVersion)
{
    ASSERT_EQ(runUntilServing(), 0);
    auto version = platform::readFileVersion(driverFile());
    ASSERT_TRUE(version);
    EXPECT_EQ(platform::formatFileVersion(*version), "5.10.0.3600");
}

TEST(NubrexdDriverFile, ReplacesADifferentFileAndKeepsTheSameOne)
{
    fs::create_directories(driverFile().parent_path());
    std::ofstream(driverFile()) << "not a driver";
    ASSERT_EQ(runUntilServing(), 0);
    EXPECT_TRUE(platform::readFileVersion(driverFile()));

    // Unchanged content is not rewritten: the inode (and any reader's open file) stays.
    const auto inode = [] {
        struct stat st {};
        ::stat(driverFile().c_str(), &st);
        return st.st_ino;
    };
    const auto before = inode();
    ASSERT_EQ(runUntilServing(), 0);
    EXPECT_EQ(inode(), before);
}

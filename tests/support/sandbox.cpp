/*
 * Gives each test its own folders: a listener fills one shared record before the test body runs
 * and empties it afterwards, and sandbox() hands out that record.
 */
#include "sandbox.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace testsupport {
namespace {

Sandbox current;

class SandboxListener final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so `pattern` then holds the real folder's name.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        current.base = pattern;
        current.root = current.base / "root";
        current.runtime = current.base / "run";
        std::filesystem::create_directories(current.root);
        std::filesystem::create_directories(current.runtime);
        // Exactly 0700, whatever the umask left.
        std::filesystem::permissions(current.runtime, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ::setenv("OSTREL_ROOT", current.root.c_str(), 1);
        ::setenv("OSTREL_RUNTIME_DIR", current.runtime.c_str(), 1);
        ::unsetenv("OSTREL_OS_VERSION");
        ::unsetenv("OSTREL_DEBUG_OUTPUT");
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // With an error code, a failed removal doesn't throw.
        std::error_code ec;
        std::filesystem::remove_all(current.base, ec);
        current = {};
    }
};

} // namespace

// The reference outlives a test but its paths don't: they are empty between tests.
const Sandbox& sandbox()
{
    return current;
}

// GoogleTest owns the appended listener and deletes it.
void installSandboxListener()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new SandboxListener);
}

std::filesystem::path fixture(const std::filesystem::path& relative)
{
    return std::filesystem::path(OSTREL_FIXTURES_DIR) / relative;
}

} // namespace testsupport

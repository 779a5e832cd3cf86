#pragma once
// Every test runs in a sandbox: a fresh temporary folder holding the system root ("root/") and
// the runtime directory ("run/"), named by OSTREL_ROOT and OSTREL_RUNTIME_DIR for the test's
// duration. Nothing a test does touches the user's real files.

#include <filesystem>

namespace testsupport {

struct Sandbox {
    std::filesystem::path base;
    std::filesystem::path root;    // OSTREL_ROOT
    std::filesystem::path runtime; // OSTREL_RUNTIME_DIR
};

// The current test's sandbox.
const Sandbox& sandbox();

// Installs the listener that creates and removes a sandbox around each test. Called by the mains.
void installSandboxListener();

// The folder with the small files that show faults (tests/fixtures).
std::filesystem::path fixture(const std::filesystem::path& relative);

} // namespace testsupport

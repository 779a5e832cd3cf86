#pragma once
// Runs the built ostrelctl against the sandbox's driver, as a user at a terminal would: for tests
// that change the card's state from another process. Its standard error is read and returned
// beside the exit status, so a failure can say why.

#include <string>
#include <vector>

#include "child_process.h"

namespace testsupport {

struct OstrelctlRun {
    int status = -1;
    std::string errors;
};

inline OstrelctlRun runOstrelctl(std::vector<std::string> args)
{
    auto child = spawnProgram(std::string(OSTREL_BIN_DIR) + "/ostrelctl", std::move(args));
    OstrelctlRun run;
    run.errors = ChildProcess::readAll(child.err);
    run.status = child.wait();
    return run;
}

} // namespace testsupport

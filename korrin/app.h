#pragma once
// korrin from start to end, given what it needs from outside: the system root, the clock for the
// closing wait and, for tests, an observer of the progress.

#include <filesystem>
#include <span>
#include <string>

#include "delay.h"
#include "scanner.h"

namespace korrin {

struct Environment {
    std::filesystem::path systemRoot;
    Delay& delay;
    ProgressSink* observer = nullptr;
};

// Runs the tool for the arguments after the program path. With "-s" the removal runs at once
// and no window is ever made or shown (a QCoreApplication is enough); otherwise the dialog
// opens and its work starts at the first turn of the event loop. Either way the tool waits a
// second after the removal and then returns 0.
int run(std::span<const std::string> arguments, const Environment& environment);

} // namespace korrin

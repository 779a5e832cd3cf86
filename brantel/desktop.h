#pragma once
// The companion's reach into the desktop: starting programs and bringing another program's
// window to the front.

#include <filesystem>
#include <string>
#include <vector>

#include "companion.h"
#include "programs.h"
#include "raise_window.h"

namespace brantel {

// Starts `program` with `arguments`, detached (it outlives the companion) and without a shell.
// False with `error` set when it could not be started.
bool startProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  std::string& error);

// The actions of the running companion: the programs of `programs`, started as above, a failure
// reported on standard error; raising through raiseNativeWindow.
CompanionActions desktopActions(const CompanionPrograms& programs);

} // namespace brantel

#pragma once
// The Speaker Test page's test sound, "zelmora.wav", lies beside the applet (zelmora.cpl) in the
// build folder and in the suite's sound folder once installed; it is opened by its bare name. A
// bare name is looked for, in order, in:
//   1. the directory the applet was loaded from;
//   2. the system root ($OSTREL_ROOT, the stand-in for the Windows directory);
//   3. its system32 folder;
//   4. installed, the suite's sound folder (platform/install_layout.h). In the build folder the
//      sound lies beside the applet, so nothing is added there (nor for a loose program).
// The first regular file found is used. The current directory is never searched, so a file
// dropped where the host happens to run cannot take the sound's place.

#include <filesystem>
#include <vector>

#include "platform/install_layout.h"

inline constexpr const char* kTestSoundName = "zelmora.wav";

// The directories above, in search order (the first is missing when it cannot be determined).
std::vector<std::filesystem::path> testSoundSearchDirs();

// The same for an applet loaded from `own` (empty when unknown) in `layout`.
std::vector<std::filesystem::path> testSoundSearchDirs(const std::filesystem::path& own,
                                                       const platform::InstallLayout& layout);

// Directory of the shared library or program that holds this code.
std::filesystem::path loadedFromDirectory();

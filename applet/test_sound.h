#pragma once
// The Speaker Test page's test sound, "zelmora.wav", lies beside the applet (zelmora.cpl) in the
// build folder and in the suite's sound folder once installed; it is opened by its bare name. A
// bare name is looked for, in order, in:
//   1. the directory the applet was loaded from;
//   2. the system root ($OSTREL_ROOT, the stand-in for the Windows directory);
//   3. its system32 folder;
//   4. the suite's sound folder (platform/install_layout.h), unless it is one of the above.
// The first regular file found is used. The current directory is never searched, so a file
// dropped where the host happens to run cannot take the sound's place.

#include <filesystem>
#include <vector>

inline constexpr const char* kTestSoundName = "zelmora.wav";

// The directories above, in search order (the first is missing when it cannot be determined).
std::vector<std::filesystem::path> testSoundSearchDirs();

// Directory of the shared library or program that holds this code.
std::filesystem::path loadedFromDirectory();

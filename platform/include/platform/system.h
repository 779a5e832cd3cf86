#pragma once
// Where the suite keeps its files, and which operating system it pretends to be.
//
// All functions read the environment on every call (tests change it between cases) and never
// throw. They are safe to call from any thread.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The stand-in for the Windows directory: $OSTREL_ROOT, else $XDG_CONFIG_HOME/ostrel, else
// ~/.config/ostrel. Not created here; writers create what they need below it.
std::filesystem::path systemRoot();

// Device nodes, sockets and message ports live here: $OSTREL_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/ostrel, else /tmp/ostrel-<uid>. Not created here (see ensurePrivateDir).
std::filesystem::path runtimeDir();

// Creates `dir` (and parents) if needed and makes sure it is a directory owned by us with mode
// 0700. Returns false, with nothing changed that was not ours, when that cannot be ensured
// (for example the path is a symbolic link or belongs to another user).
bool ensurePrivateDir(const std::filesystem::path& dir);

enum class OsFamily { Nt, Win9x };

struct OsVersion {
    unsigned major = 5;
    unsigned minor = 1;
    unsigned build = 2600;
    OsFamily family = OsFamily::Nt;

    bool isWindows95() const { return family == OsFamily::Win9x && major == 4 && minor == 0; }
};

// The version the programs see. Linux reports the NT family (5.1.2600); OSTREL_OS_VERSION
// overrides it with "MAJOR.MINOR.BUILD FAMILY", family "nt" or "9x" (for example "4.0.950 9x"
// for Windows 95). A malformed override is ignored.
OsVersion osVersion();

// Parses the OSTREL_OS_VERSION form; exposed for tests and tools.
bool parseOsVersion(std::string_view text, OsVersion& out);

} // namespace platform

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
// ~/.config/ostrel, else (no HOME) /tmp/ostrel-root-<uid>. Not created here; programs that write
// below it call checkSystemRoot first.
std::filesystem::path systemRoot();

// Makes sure `dir` can be trusted with this user's files: creates it with mode 0700 (and missing
// parents) when absent, and refuses a folder owned by another user or writable by group or
// others, anything that is not a folder, and a symbolic link that is not ours or leads to such a
// folder (someone else may have made it first in a shared place like /tmp). Returns false with
// `error` a sentence naming the folder and the problem; nothing of anyone else's is changed.
bool ensureOwnFolder(const std::filesystem::path& dir, std::string& error);

// ensureOwnFolder(systemRoot(), error): programs that keep files under the system root refuse to
// start when it fails.
bool checkSystemRoot(std::string& error);

// Device nodes, sockets and message ports live here: $OSTREL_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/ostrel, else /tmp/ostrel-<uid>. Not created here (see ensurePrivateDir).
std::filesystem::path runtimeDir();

// Creates `dir` (and parents) if needed and makes sure it is a directory owned by us with mode
// 0700 (a folder of ours that others may only read is tightened). Returns false, with nothing
// changed, when that cannot be ensured: the path is a symbolic link, belongs to another user or
// is writable by group or others (someone may already have put things in it).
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

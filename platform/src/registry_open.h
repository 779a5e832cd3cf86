#pragma once
// Opening the registry database file: creating a new one, telling ours from any other file, and
// doing so without ever waiting for the write lock on an existing database.

#include <sqlite3.h>

#include <filesystem>

#include "platform/registry.h"

namespace platform::registry_open {

struct Opened {
    sqlite3* handle = nullptr; // set only when status is Ok; the caller closes it
    RegOpenStatus status = RegOpenStatus::Failed;
};

// Opens the registry database `file`. Its folder must exist. A missing file is created (mode 0600)
// as an empty registry; an existing file is used only when it is a registry database of this
// format, and is otherwise left exactly as it was.
Opened openDatabase(const std::filesystem::path& file);

} // namespace platform::registry_open

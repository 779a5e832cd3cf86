#pragma once
// Reaching a registry database the way another program would: plain SQLite, no registry rules.
// Tests use it to build files the registry must refuse and to hold the write lock as a writer in
// another process would. Test executables that include it link SQLite::SQLite3.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace testsupport {

// One plain connection, closed by the destructor.
class DirectConnection {
public:
    explicit DirectConnection(const std::filesystem::path& file)
    {
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~DirectConnection() { sqlite3_close_v2(db_); }
    DirectConnection(const DirectConnection&) = delete;
    DirectConnection& operator=(const DirectConnection&) = delete;

    // Runs `sql`; false (with the reason in error()) when it failed.
    bool exec(const std::string& sql)
    {
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    std::string error() const { return sqlite3_errmsg(db_); }

    // The first column of the first row of `sql`; -1 when there is none.
    std::int64_t integer(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        std::int64_t value = -1;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* db_ = nullptr;
};

// Runs `sql` on `file` (created if missing) and closes the connection, which folds the log back
// into the file.
inline bool execOnce(const std::filesystem::path& file, const std::string& sql)
{
    DirectConnection connection(file);
    return connection.exec(sql);
}

} // namespace testsupport

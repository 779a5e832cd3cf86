#pragma once
// Small SQLite wrappers shared by the registry backend and its opening checks: a prepared
// statement that finalizes itself and transactions that end themselves.

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform::registry_sql {

// How long a call waits for another process holding the write lock.
inline constexpr int busyTimeoutMs = 5000;

inline bool isBusy(int rc)
{
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

inline int exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// One prepared statement; finalized when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql)
    {
        if (db)
            sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value)
    {
        if (stmt_)
            sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Statement& bind(int index, std::string_view text)
    {
        if (stmt_)
            sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, std::span<const std::uint8_t> data)
    {
        // A zero-length blob must still be a blob, not NULL: the column is NOT NULL.
        if (stmt_)
            sqlite3_bind_blob(stmt_, index, data.empty() ? "" : static_cast<const void*>(data.data()),
                              static_cast<int>(data.size()), SQLITE_TRANSIENT);
        return *this;
    }

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    // Runs a statement that returns no rows.
    bool run() { return step() == SQLITE_DONE; }

    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string text(int column) const
    {
        const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return chars ? std::string(chars, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                     : std::string();
    }
    std::span<const std::uint8_t> blob(int column) const
    {
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
        return bytes ? std::span<const std::uint8_t>(bytes, size) : std::span<const std::uint8_t>();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// A write transaction that rolls back unless committed. BEGIN IMMEDIATE takes the write lock up
// front, so two writers wait for each other (busy timeout) instead of failing on a stale snapshot.
class WriteTransaction {
public:
    explicit WriteTransaction(sqlite3* db) : db_(db)
    {
        active_ = db_ && exec(db_, "BEGIN IMMEDIATE") == SQLITE_OK;
    }
    ~WriteTransaction()
    {
        if (active_)
            exec(db_, "ROLLBACK");
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool active() const { return active_; }
    bool commit()
    {
        if (!active_ || exec(db_, "COMMIT") != SQLITE_OK)
            return false;
        active_ = false;
        return true;
    }

private:
    sqlite3* db_;
    bool active_ = false;
};

// A read transaction: several statements see one state of the database. In WAL mode it never
// waits for a writer.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* db) : db_(db) { active_ = db_ && exec(db_, "BEGIN") == SQLITE_OK; }
    ~ReadTransaction()
    {
        if (active_)
            exec(db_, "COMMIT");
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    bool active() const { return active_; }

private:
    sqlite3* db_;
    bool active_ = false;
};

} // namespace platform::registry_sql

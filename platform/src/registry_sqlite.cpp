// The registry kept in one SQLite database.
//
// Keys form a tree of rows (hive, parent, name) with parent 0 for the keys directly under a hive;
// each row keeps the case its name had when it was first created, and lookups compare without
// case (COLLATE NOCASE). Values hang off their key's row. The database runs in WAL mode so
// readers never block the writer, and every write is one IMMEDIATE transaction: the write lock is
// taken up front, so two processes writing at once wait for each other (busy timeout) instead of
// failing on a stale snapshot, and a crash never leaves half a write behind.
//
// One connection is shared by the Registry and the keys it opened; a mutex keeps a transaction of
// one object from swallowing the statements of another.
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/registry.h"
#include "platform/system.h"
#include "registry_paths.h"

namespace platform {

struct Registry::Db {
    sqlite3* handle = nullptr;
    std::mutex mutex;

    ~Db() { sqlite3_close_v2(handle); }
};

namespace {

using Clock = std::chrono::steady_clock;

// How long a call waits for another process holding the write lock.
constexpr int busyTimeoutMs = 5000;
constexpr int schemaVersion = 1;
constexpr std::int64_t hiveRoot = 0;

constexpr const char* schemaSql = R"sql(
CREATE TABLE IF NOT EXISTS keys (
    id     INTEGER PRIMARY KEY,
    hive   INTEGER NOT NULL,
    parent INTEGER NOT NULL,
    name   TEXT NOT NULL COLLATE NOCASE,
    UNIQUE (hive, parent, name)
);
CREATE TABLE IF NOT EXISTS reg_values (
    key  INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
    name TEXT NOT NULL COLLATE NOCASE,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY (key, name)
) WITHOUT ROWID;
)sql";

bool isBusy(int rc)
{
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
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

int exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// A write transaction that rolls back unless committed.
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

// A read transaction: a path walk sees one state of the database.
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

std::int64_t hiveNumber(Hive hive)
{
    return hive == Hive::LocalMachine ? 0 : 1;
}

bool isKnownType(RegType type)
{
    return type == RegType::Sz || type == RegType::Binary || type == RegType::Dword;
}

// The result of looking a path up: the key's row and its path in stored case.
struct FoundKey {
    std::int64_t id = hiveRoot;
    std::string path;
};

enum class Lookup { Found, Missing, Failed };

// Looks up the child `name` of the key `parent`, giving its row and stored name.
Lookup findChild(sqlite3* db, Hive hive, std::int64_t parent, std::string_view name, std::int64_t& id,
                 std::string& storedName)
{
    Statement select(db, "SELECT id, name FROM keys WHERE hive = ?1 AND parent = ?2 AND name = ?3");
    select.bind(1, hiveNumber(hive)).bind(2, parent).bind(3, name);
    const int rc = select.step();
    if (rc == SQLITE_DONE)
        return Lookup::Missing;
    if (rc != SQLITE_ROW)
        return Lookup::Failed;
    id = select.integer(0);
    storedName = select.text(1);
    return Lookup::Found;
}

void appendSegment(std::string& path, std::string_view segment)
{
    if (!path.empty())
        path += '\\';
    path += segment;
}

// Walks `segments` from the hive root. Runs inside a transaction so the walk sees one state.
Lookup findKey(sqlite3* db, Hive hive, const std::vector<std::string_view>& segments, FoundKey& found)
{
    found = {};
    for (const auto segment : segments) {
        std::string storedName;
        const auto result = findChild(db, hive, found.id, segment, found.id, storedName);
        if (result != Lookup::Found)
            return result;
        appendSegment(found.path, storedName);
    }
    return Lookup::Found;
}

// Puts the connection in WAL mode and creates the tables. Several processes may do this at once
// on a new file; the schema is created inside a write transaction so exactly one of them creates
// it, and a busy database is retried until the deadline.
bool prepareDatabase(sqlite3* db)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(busyTimeoutMs);
    while (true) {
        int rc = exec(db, "PRAGMA journal_mode=WAL");
        if (rc == SQLITE_OK)
            rc = exec(db, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON");
        if (rc == SQLITE_OK) {
            WriteTransaction transaction(db);
            std::int64_t found = -1;
            if (transaction.active()) {
                Statement version(db, "PRAGMA user_version");
                rc = version.step();
                if (rc == SQLITE_ROW)
                    found = version.integer(0);
            } else {
                rc = sqlite3_errcode(db);
            }
            if (found >= 0) {
                // A database of another format is left alone rather than reinterpreted.
                if (found != 0 && found != schemaVersion)
                    return false;
                rc = exec(db, schemaSql);
                if (rc == SQLITE_OK && found == 0)
                    rc = exec(db, "PRAGMA user_version=1");
                if (rc == SQLITE_OK) {
                    if (transaction.commit())
                        return true;
                    rc = sqlite3_errcode(db);
                }
            }
        }
        if (!isBusy(rc) || Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Registry

Registry::Registry(std::filesystem::path file)
{
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    auto db = std::make_shared<Db>();
    // A garbage file is not replaced: opening succeeds lazily and the first statement fails.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db->handle, flags, nullptr) != SQLITE_OK)
        return;
    sqlite3_extended_result_codes(db->handle, 1);
    sqlite3_busy_timeout(db->handle, busyTimeoutMs);
    if (!prepareDatabase(db->handle))
        return;
    db_ = std::move(db);
}

Registry::Registry() : Registry(systemRoot() / "registry.db") {}

Registry::~Registry() = default;

bool Registry::isOpen() const
{
    return db_ != nullptr;
}

struct RegKey::Impl {
    std::shared_ptr<Registry::Db> db;
    Hive hive;
    std::int64_t id;
    std::string path;
};

std::optional<RegKey> Registry::openKey(Hive hive, std::string_view path)
{
    RegStatus status;
    return openKey(hive, path, status);
}

std::optional<RegKey> Registry::openKey(Hive hive, std::string_view path, RegStatus& status)
{
    status = RegStatus::Failed;
    if (!db_)
        return std::nullopt;
    status = RegStatus::Ok;
    if (path.empty())
        return RegKey(std::make_unique<RegKey::Impl>(RegKey::Impl{db_, hive, hiveRoot, {}}));
    status = RegStatus::NotFound;
    const auto segments = registry_paths::split(path);
    if (!segments)
        return std::nullopt;
    std::lock_guard lock(db_->mutex);
    status = RegStatus::Failed;
    ReadTransaction transaction(db_->handle);
    if (!transaction.active())
        return std::nullopt;
    FoundKey found;
    switch (findKey(db_->handle, hive, *segments, found)) {
    case Lookup::Missing:
        status = RegStatus::NotFound;
        return std::nullopt;
    case Lookup::Failed:
        return std::nullopt;
    case Lookup::Found:
        break;
    }
    status = RegStatus::Ok;
    return RegKey(std::make_unique<RegKey::Impl>(RegKey::Impl{db_, hive, found.id, std::move(found.path)}));
}

std::optional<RegKey> Registry::createKey(Hive hive, std::string_view path)
{
    if (!db_)
        return std::nullopt;
    const auto segments = registry_paths::split(path);
    if (!segments)
        return std::nullopt;
    // Opening first keeps the common case (the key exists) free of the write lock.
    if (auto existing = openKey(hive, path))
        return existing;

    std::lock_guard lock(db_->mutex);
    WriteTransaction transaction(db_->handle);
    if (!transaction.active())
        return std::nullopt;
    FoundKey key;
    for (const auto segment : *segments) {
        Statement insert(db_->handle, "INSERT OR IGNORE INTO keys (hive, parent, name) VALUES (?1, ?2, ?3)");
        if (!insert.bind(1, hiveNumber(hive)).bind(2, key.id).bind(3, segment).run())
            return std::nullopt;
        // Read the row back: a key another writer created first keeps the case it was given.
        std::string storedName;
        if (findChild(db_->handle, hive, key.id, segment, key.id, storedName) != Lookup::Found)
            return std::nullopt;
        appendSegment(key.path, storedName);
    }
    if (!transaction.commit())
        return std::nullopt;
    return RegKey(std::make_unique<RegKey::Impl>(RegKey::Impl{db_, hive, key.id, std::move(key.path)}));
}

RegStatus Registry::deleteKey(Hive hive, std::string_view path)
{
    if (!db_)
        return RegStatus::Failed;
    // The empty path would be the whole hive; that is never deleted.
    const auto segments = registry_paths::split(path);
    if (!segments)
        return path.empty() ? RegStatus::Failed : RegStatus::NotFound;

    std::lock_guard lock(db_->mutex);
    WriteTransaction transaction(db_->handle);
    if (!transaction.active())
        return RegStatus::Failed;
    FoundKey key;
    switch (findKey(db_->handle, hive, *segments, key)) {
    case Lookup::Missing:
        return RegStatus::NotFound;
    case Lookup::Failed:
        return RegStatus::Failed;
    case Lookup::Found:
        break;
    }
    // The key and all its descendants, values first.
    constexpr const char* subtree = "WITH RECURSIVE subtree(id) AS (SELECT ?1 UNION ALL "
                                    "SELECT keys.id FROM keys JOIN subtree ON keys.parent = subtree.id "
                                    "WHERE keys.hive = ?2) ";
    Statement values(db_->handle, std::string(subtree) + "DELETE FROM reg_values WHERE key IN subtree");
    if (!values.bind(1, key.id).bind(2, hiveNumber(hive)).run())
        return RegStatus::Failed;
    Statement keys(db_->handle, std::string(subtree) + "DELETE FROM keys WHERE id IN subtree");
    if (!keys.bind(1, key.id).bind(2, hiveNumber(hive)).run())
        return RegStatus::Failed;
    return transaction.commit() ? RegStatus::Ok : RegStatus::Failed;
}

// ---------------------------------------------------------------------------------------------
// RegKey

RegKey::RegKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RegKey::RegKey(RegKey&&) noexcept = default;
RegKey& RegKey::operator=(RegKey&&) noexcept = default;
RegKey::~RegKey() = default;

RegStatus RegKey::query(std::string_view name, std::span<std::uint8_t> buffer, std::size_t& size,
                        RegType* type) const
{
    auto& db = *impl_->db;
    std::lock_guard lock(db.mutex);
    Statement select(db.handle, "SELECT type, data FROM reg_values WHERE key = ?1 AND name = ?2");
    select.bind(1, impl_->id).bind(2, name);
    const int rc = select.step();
    if (rc == SQLITE_DONE)
        return RegStatus::NotFound;
    if (rc != SQLITE_ROW)
        return RegStatus::Failed;
    const auto data = select.blob(1);
    size = data.size();
    if (type)
        *type = static_cast<RegType>(select.integer(0));
    if (data.size() > buffer.size())
        return RegStatus::MoreData;
    if (!data.empty())
        std::memcpy(buffer.data(), data.data(), data.size());
    return RegStatus::Ok;
}

std::optional<RegValue> RegKey::value(std::string_view name) const
{
    auto& db = *impl_->db;
    std::lock_guard lock(db.mutex);
    Statement select(db.handle, "SELECT name, type, data FROM reg_values WHERE key = ?1 AND name = ?2");
    select.bind(1, impl_->id).bind(2, name);
    if (select.step() != SQLITE_ROW)
        return std::nullopt;
    const auto data = select.blob(2);
    return RegValue{select.text(0), static_cast<RegType>(select.integer(1)), {data.begin(), data.end()}};
}

RegStatus RegKey::set(std::string_view name, RegType type, std::span<const std::uint8_t> data)
{
    if (!isKnownType(type) || name.size() > registry_paths::maxValueNameLength || impl_->id == hiveRoot)
        return RegStatus::Failed;
    auto& db = *impl_->db;
    std::lock_guard lock(db.mutex);
    WriteTransaction transaction(db.handle);
    if (!transaction.active())
        return RegStatus::Failed;
    // The upsert keeps the name's first spelling; a key deleted meanwhile fails the foreign key.
    Statement upsert(db.handle,
                     "INSERT INTO reg_values (key, name, type, data) VALUES (?1, ?2, ?3, ?4) "
                     "ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.bind(1, impl_->id).bind(2, name).bind(3, static_cast<std::int64_t>(type)).bind(4, data);
    if (!upsert.run())
        return RegStatus::Failed;
    return transaction.commit() ? RegStatus::Ok : RegStatus::Failed;
}

RegStatus RegKey::setDword(std::string_view name, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value),
        static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 24),
    };
    return set(name, RegType::Dword, bytes);
}

RegStatus RegKey::setString(std::string_view name, std::string_view text)
{
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return set(name, RegType::Sz, bytes);
}

RegStatus RegKey::removeValue(std::string_view name)
{
    auto& db = *impl_->db;
    std::lock_guard lock(db.mutex);
    WriteTransaction transaction(db.handle);
    if (!transaction.active())
        return RegStatus::Failed;
    Statement remove(db.handle, "DELETE FROM reg_values WHERE key = ?1 AND name = ?2");
    if (!remove.bind(1, impl_->id).bind(2, name).run())
        return RegStatus::Failed;
    if (sqlite3_changes(db.handle) == 0)
        return RegStatus::NotFound;
    return transaction.commit() ? RegStatus::Ok : RegStatus::Failed;
}

std::vector<RegValue> RegKey::values() const
{
    auto& db = *impl_->db;
    std::lock_guard lock(db.mutex);
    Statement select(db.handle, "SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY name");
    select.bind(1, impl_->id);
    std::vector<RegValue> result;
    while (select.step() == SQLITE_ROW) {
        const auto data = select.blob(2);
        result.push_back(
            {select.text(0), static_cast<RegType>(select.integer(1)), {data.begin(), data.end()}});
    }
    return result;
}

std::vector<std::string> RegKey::subkeys() const
{
    auto& db = *impl_->db;
    std::lock_guard lock(db.mutex);
    Statement select(db.handle, "SELECT name FROM keys WHERE hive = ?1 AND parent = ?2 ORDER BY name");
    select.bind(1, hiveNumber(impl_->hive)).bind(2, impl_->id);
    std::vector<std::string> result;
    while (select.step() == SQLITE_ROW)
        result.push_back(select.text(0));
    return result;
}

const std::string& RegKey::path() const
{
    return impl_->path;
}

Hive RegKey::hive() const
{
    return impl_->hive;
}

} // namespace platform

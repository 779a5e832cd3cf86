// The registry kept in one SQLite database.
//
// Keys form a tree of rows (hive, parent, name) with parent 0 for the keys directly under a hive;
// each row keeps the case its name had when it was first created, and lookups compare without
// case (COLLATE NOCASE). Values hang off their key's row. The database runs in WAL mode so
// readers never wait for a writer, and every write is one IMMEDIATE transaction: the write lock is
// taken up front, so two processes writing at once wait for each other (busy timeout) instead of
// failing on a stale snapshot, and a crash never leaves half a write behind. Opening and checking
// the file is registry_open's job.
//
// One connection is shared by the Registry and the keys it opened; a mutex keeps a transaction of
// one object from swallowing the statements of another.
#include <sqlite3.h>

#include <cstring>
#include <mutex>

#include "platform/registry.h"
#include "platform/system.h"
#include "registry_open.h"
#include "registry_paths.h"
#include "registry_sql.h"

namespace platform {

struct Registry::Db {
    sqlite3* handle = nullptr;
    std::mutex mutex;

    ~Db() { sqlite3_close_v2(handle); }
};

namespace {

using namespace registry_sql;

constexpr std::int64_t hiveRoot = 0;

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

} // namespace

// ---------------------------------------------------------------------------------------------
// Registry

Registry::Registry(const std::filesystem::path& file)
{
    open(file);
}

void Registry::open(const std::filesystem::path& file)
{
    auto opened = registry_open::openDatabase(file);
    openStatus_ = opened.status;
    if (opened.status != RegOpenStatus::Ok)
        return;
    db_ = std::make_shared<Db>();
    db_->handle = opened.handle;
}

Registry::Registry()
{
    // The system root is the suite's own folder: unlike a folder named by the user, it is created
    // when missing, and refused when someone else could have planted or could change its files.
    const auto root = systemRoot();
    std::error_code ec;
    if (std::filesystem::exists(root, ec) && !std::filesystem::is_directory(root, ec)) {
        openStatus_ = RegOpenStatus::NoFolder;
        return;
    }
    std::string problem;
    if (!ensureOwnFolder(root, problem)) {
        openStatus_ = RegOpenStatus::UnsafeFolder;
        return;
    }
    open(root / "registry.db");
}

Registry::~Registry() = default;

bool Registry::isOpen() const
{
    return db_ != nullptr;
}

RegOpenStatus Registry::openStatus() const
{
    return openStatus_;
}

std::string_view describe(RegOpenStatus status)
{
    switch (status) {
    case RegOpenStatus::Ok:
        return "it is open";
    case RegOpenStatus::NoFolder:
        return "its folder does not exist";
    case RegOpenStatus::UnsafeFolder:
        return "its folder belongs to another user or may be written by others";
    case RegOpenStatus::NotRegistry:
        return "it is not a registry database";
    case RegOpenStatus::NewerFormat:
        return "it was written by a newer version of the registry";
    case RegOpenStatus::Failed:
        break;
    }
    return "it could not be opened or read";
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

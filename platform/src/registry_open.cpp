// Opening the registry database.
//
// A database is ours when it carries our application id and holds exactly our tables. Databases
// written before the id existed carry id 0 but the same tables and user_version; they are
// accepted and given the id when the write lock happens to be free. An empty database (a file of
// zero bytes, which is also what an interrupted creation leaves) holds nothing to lose and is
// made a registry. Anything else is another program's file or no database at all and is refused
// untouched.
//
// Telling these apart is a read, so opening an existing registry never waits for a process that
// is writing: only creating the tables takes the write lock.
#include "registry_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "registry_sql.h"

namespace platform::registry_open {
namespace {

using namespace registry_sql;
using Clock = std::chrono::steady_clock;

// "OREG": marks a database as a registry so that no other SQLite file is taken for one.
constexpr std::int64_t applicationId = 0x4F524547;
constexpr std::int64_t schemaVersion = 1;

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

// One row of sqlite_master: type, name, table and the creating SQL ("" for automatic indexes).
using SchemaObject = std::tuple<std::string, std::string, std::string, std::string>;

int readSchema(sqlite3* db, std::vector<SchemaObject>& objects)
{
    objects.clear();
    Statement select(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
    int rc;
    while ((rc = select.step()) == SQLITE_ROW)
        objects.emplace_back(select.text(0), select.text(1), select.text(2), select.text(3));
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Our tables as SQLite records them, built once in memory from the same SQL that creates them.
const std::vector<SchemaObject>& ourSchema()
{
    static const std::vector<SchemaObject> objects = [] {
        std::vector<SchemaObject> result;
        sqlite3* memory = nullptr;
        if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            exec(memory, schemaSql) == SQLITE_OK)
            readSchema(memory, result);
        sqlite3_close_v2(memory);
        return result;
    }();
    return objects;
}

enum class Content { Ours, Unstamped, Empty, Newer, Foreign };

int readInteger(sqlite3* db, const char* sql, std::int64_t& value)
{
    Statement statement(db, sql);
    const int rc = statement.step();
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
    value = statement.integer(0);
    return SQLITE_OK;
}

// What the database holds. Runs inside the caller's transaction.
int inspect(sqlite3* db, Content& content)
{
    std::int64_t id = 0;
    std::int64_t version = 0;
    std::vector<SchemaObject> objects;
    int rc = readInteger(db, "PRAGMA application_id", id);
    if (rc == SQLITE_OK)
        rc = readInteger(db, "PRAGMA user_version", version);
    if (rc == SQLITE_OK)
        rc = readSchema(db, objects);
    if (rc != SQLITE_OK)
        return rc;
    const bool ourTables = !ourSchema().empty() && objects == ourSchema();
    if (id == applicationId && version > schemaVersion)
        content = Content::Newer;
    else if (id == applicationId && version == schemaVersion && ourTables)
        content = Content::Ours;
    else if (id == 0 && version == schemaVersion && ourTables)
        content = Content::Unstamped;
    else if (id == 0 && version == 0 && objects.empty())
        content = Content::Empty;
    else
        content = Content::Foreign;
    return SQLITE_OK;
}

int inspectInReadTransaction(sqlite3* db, Content& content)
{
    ReadTransaction transaction(db);
    if (!transaction.active())
        return sqlite3_errcode(db);
    return inspect(db, content);
}

// Makes an empty database a registry. Several processes may do this at once on a new file: the
// tables are created inside the write lock by whichever gets it first; the others find them.
int initialize(sqlite3* db)
{
    {
        // The journal mode can only change outside a transaction; it stays in the file.
        Statement mode(db, "PRAGMA journal_mode=WAL");
        const int rc = mode.step();
        if (rc != SQLITE_ROW)
            return rc;
        if (mode.text(0) != "wal")
            return SQLITE_BUSY;
    }
    WriteTransaction transaction(db);
    if (!transaction.active())
        return sqlite3_errcode(db);
    Content content = Content::Foreign;
    int rc = inspect(db, content);
    if (rc != SQLITE_OK || content != Content::Empty)
        return rc;
    const std::string stamp = "PRAGMA application_id=" + std::to_string(applicationId) +
                              "; PRAGMA user_version=" + std::to_string(schemaVersion);
    rc = exec(db, schemaSql);
    if (rc == SQLITE_OK)
        rc = exec(db, stamp.c_str());
    if (rc == SQLITE_OK && !transaction.commit())
        rc = sqlite3_errcode(db);
    return rc;
}

// Gives a database written before the application id existed its id, but only when nobody is
// writing: a reader must not wait for the write lock. Whoever opens it next tries again.
void stampIfFree(sqlite3* db)
{
    sqlite3_busy_timeout(db, 0);
    {
        WriteTransaction transaction(db);
        Content content = Content::Foreign;
        if (transaction.active() && inspect(db, content) == SQLITE_OK && content == Content::Unstamped) {
            const std::string stamp = "PRAGMA application_id=" + std::to_string(applicationId);
            if (exec(db, stamp.c_str()) == SQLITE_OK)
                transaction.commit();
        }
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
}

RegOpenStatus settle(sqlite3* db)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(busyTimeoutMs);
    while (true) {
        Content content = Content::Foreign;
        int rc = inspectInReadTransaction(db, content);
        if (rc == SQLITE_OK) {
            switch (content) {
            case Content::Ours:
                return RegOpenStatus::Ok;
            case Content::Unstamped:
                stampIfFree(db);
                return RegOpenStatus::Ok;
            case Content::Newer:
                return RegOpenStatus::NewerFormat;
            case Content::Foreign:
                return RegOpenStatus::NotRegistry;
            case Content::Empty:
                rc = initialize(db);
                break;
            }
        }
        if ((rc & 0xff) == SQLITE_NOTADB)
            return RegOpenStatus::NotRegistry;
        if ((rc != SQLITE_OK && !isBusy(rc)) || Clock::now() >= deadline)
            return RegOpenStatus::Failed;
        // Another process is creating the tables or switching the journal mode; after a
        // successful initialization the next pass finds our tables.
        if (rc != SQLITE_OK)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

constexpr mode_t privateMode = S_IRUSR | S_IWUSR;

// Creates `file` empty with mode 0600 whatever the umask. True when it was created or already
// existed (whatever it is, the checks after opening decide).
bool createPrivateFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateMode);
    if (fd < 0)
        return errno == EEXIST;
    // The mode given to open() is narrowed by the umask; set it outright.
    const bool ok = ::fchmod(fd, privateMode) == 0;
    ::close(fd);
    if (!ok)
        ::unlink(file.c_str());
    return ok;
}

// The database and its log and index files hold the user's settings: only the owner may read
// them. SQLite creates the log and index with the database's mode; a database made before its
// mode was set outright may still be readable by others, so every file of ours is narrowed here.
// Symbolic links are never followed, and files of other users are left alone.
void keepPrivate(const std::filesystem::path& file)
{
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string name = file.string() + suffix;
        struct stat status {};
        if (::fstatat(AT_FDCWD, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == ::geteuid() && (status.st_mode & 07777) != privateMode)
            ::fchmodat(AT_FDCWD, name.c_str(), privateMode, AT_SYMLINK_NOFOLLOW);
    }
}

bool isFolder(const std::filesystem::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

Opened openDatabase(const std::filesystem::path& file)
{
    if (!isFolder(file.has_parent_path() ? file.parent_path() : std::filesystem::path(".")))
        return {nullptr, RegOpenStatus::NoFolder};
    if (!createPrivateFile(file))
        return {};
    sqlite3* handle = nullptr;
    // The file exists now, so SQLite is not asked to create anything; NOFOLLOW refuses a database
    // path that is a symbolic link (SQLite never follows links for the log and index files).
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(file.c_str(), &handle, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(handle);
        return {};
    }
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, busyTimeoutMs);
    RegOpenStatus status = RegOpenStatus::Failed;
    if (exec(handle, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON") == SQLITE_OK)
        status = settle(handle);
    if (status != RegOpenStatus::Ok) {
        sqlite3_close_v2(handle);
        return {nullptr, status};
    }
    if (sqlite3_db_readonly(handle, "main") == 0)
        keepPrivate(file);
    return {handle, RegOpenStatus::Ok};
}

} // namespace platform::registry_open

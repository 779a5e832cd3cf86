#pragma once
// The registry: HKLM and HKCU keys with typed values, kept in one SQLite database
// (registry.db under the system root). Key paths use backslashes ("Software\Ostrel\AC97 Audio")
// and, like value names, are compared without regard to case; the case of first creation is kept.
//
// Every write is its own transaction, so two processes writing different values at once lose
// neither and a crash never leaves a torn value. Reads, opening included, never wait for a
// process that is writing; writes wait up to a few seconds for another writer. Objects are used
// from one thread at a time. Nothing throws: failures are reported through the results.
//
// The database and its companion files are readable by their owner only. A file that is not a
// registry database (another program's SQLite file, or no database at all) is refused and left
// exactly as it was.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Hive { LocalMachine, CurrentUser };

// Value types keep their registry numbers because tools show and accept them.
enum class RegType : std::uint32_t { Sz = 1, Binary = 3, Dword = 4 };

enum class RegStatus {
    Ok,
    NotFound, // no such key or value
    MoreData, // the value is longer than the buffer; the buffer is left untouched
    Failed,   // the database could not be read or written
};

struct RegValue {
    std::string name;
    RegType type = RegType::Binary;
    std::vector<std::uint8_t> data; // REG_SZ data includes its terminating zero when the writer gave one
};

// Why a registry could not be opened.
enum class RegOpenStatus {
    Ok,
    NoFolder,     // the folder the database would be in is missing (or not a folder)
    UnsafeFolder, // the system root belongs to another user or others may write into it
    NotRegistry,  // the file is not a registry database; it was left as it was
    NewerFormat,  // a registry database of a later format; it was left as it was
    Failed,       // the file could not be opened or read (permissions, a folder, an I/O error)
};

// A short phrase for messages: "its folder does not exist", "it is not a registry database", ...
std::string_view describe(RegOpenStatus status);

class Registry;

// An open key. Closing is the destructor.
class RegKey {
public:
    RegKey(RegKey&&) noexcept;
    RegKey& operator=(RegKey&&) noexcept;
    ~RegKey();

    // Reads a value into `buffer`. On Ok, `size` is the value's length and only its first `size`
    // bytes of `buffer` were written (a shorter value fills only the first bytes). On MoreData,
    // `size` is the length needed and `buffer` is untouched. `type` receives the stored type on Ok
    // and MoreData when not null.
    RegStatus query(std::string_view name, std::span<std::uint8_t> buffer, std::size_t& size,
                    RegType* type = nullptr) const;
    // The whole value, whatever its length.
    std::optional<RegValue> value(std::string_view name) const;

    // Creates or replaces a value.
    RegStatus set(std::string_view name, RegType type, std::span<const std::uint8_t> data);
    RegStatus setDword(std::string_view name, std::uint32_t value);
    // Stores `text` with its terminating zero, as programs that write REG_SZ do.
    RegStatus setString(std::string_view name, std::string_view text);

    RegStatus removeValue(std::string_view name);

    std::vector<RegValue> values() const;
    std::vector<std::string> subkeys() const; // names of direct children
    const std::string& path() const;          // as stored
    Hive hive() const;

private:
    friend class Registry;
    struct Impl;
    explicit RegKey(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class Registry {
public:
    // Opens the database at `file`, creating an empty registry when the file does not exist. The
    // folder must exist already: a mistyped path is refused rather than leaving new folders behind.
    explicit Registry(const std::filesystem::path& file);
    // The database under the system root: systemRoot() / "registry.db". The system root is
    // created if it is missing; one owned by another user or writable by others is refused
    // (UnsafeFolder), since anyone able to write there could swap the database.
    Registry();
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // False when the database could not be opened; every other call then fails with Failed.
    bool isOpen() const;
    // Why it could not be opened; Ok when it is open.
    RegOpenStatus openStatus() const;

    // Opens a key, creating it and its missing parents. nullopt on a database failure or an
    // empty/malformed path.
    std::optional<RegKey> createKey(Hive hive, std::string_view path);
    // Opens an existing key; nullopt when it does not exist (or the database failed).
    std::optional<RegKey> openKey(Hive hive, std::string_view path);
    // The same, telling a missing key (NotFound; also a malformed path) from a database failure
    // (Failed). The empty path opens the hive itself: its subkeys are the top-level keys, and it
    // holds no values.
    std::optional<RegKey> openKey(Hive hive, std::string_view path, RegStatus& status);
    // Deletes a key with its values and subkeys.
    RegStatus deleteKey(Hive hive, std::string_view path);

    // Parses "HKLM\..." / "HKEY_LOCAL_MACHINE\..." / "HKCU\..." / "HKEY_CURRENT_USER\...".
    static bool parseKeyName(std::string_view text, Hive& hive, std::string& path);
    static std::string hiveName(Hive hive); // "HKLM" or "HKCU"

private:
    friend class RegKey;
    struct Db;
    void open(const std::filesystem::path& file);
    std::shared_ptr<Db> db_;
    RegOpenStatus openStatus_ = RegOpenStatus::Failed;
};

} // namespace platform

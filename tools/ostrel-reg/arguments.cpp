/*
 * Turns the words of the command line into an Arguments value, or into an error text and no value.
 * Leading options are read first, then the command word is looked up in a table that gives its
 * action and how many words may follow. Key, value name, type and data are then picked by
 * position, which relies on that count having been checked. DATA is passed on as text, and the
 * database is not opened here.
 */
#include "arguments.h"

#include <array>
#include <string_view>

#include "platform/message_text.h"
#include "value_text.h"

namespace ostrelreg {
namespace {

using platform::quoteForMessage;

// Both bounds are inclusive. They also guard the reads by position in parseArguments: set reads
// four words after the command, so its minimum must not drop below 4.
struct CommandShape {
    std::string_view name;
    Action action;
    std::size_t minArgs; // after the command word
    std::size_t maxArgs;
};

constexpr std::array commands{
    CommandShape{"query", Action::Query, 1, 2},
    CommandShape{"set", Action::Set, 4, 4},
    CommandShape{"delete", Action::Delete, 1, 2},
    CommandShape{"export", Action::Export, 0, 1},
};

constexpr std::string_view dbOption = "--db";

} // namespace

// The forms listed here and the counts in commands have to be kept in step by hand; "query KEY
// [VALUE]", for one, is 1 to 2.
const char* usageText()
{
    return "Usage: ostrel-reg [--db FILE] COMMAND ARGS...\n"
           "\n"
           "Reads and writes the Ostrel audio registry.\n"
           "\n"
           "Commands:\n"
           "  query KEY [VALUE]          list a key's values and subkeys, or one value\n"
           "  set KEY VALUE TYPE DATA    create or replace a value (the key is created too)\n"
           "  delete KEY [VALUE]         delete a key with everything below it, or one value\n"
           "  export [KEY]               write a key and its subkeys (everything without KEY)\n"
           "\n"
           "KEY is HKLM\\path or HKCU\\path (also HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER).\n"
           "VALUE \"\" names the unnamed (default) value.\n"
           "TYPE is REG_SZ, REG_DWORD or REG_BINARY (or sz, dword, binary). DATA of REG_DWORD is\n"
           "decimal or 0x-hex; of REG_BINARY hex bytes, with or without spaces: \"0a ff 00\", \"0aff00\".\n"
           "\n"
           "Options:\n"
           "  --db FILE   use the registry database FILE instead of the system one\n"
           "  --help      show this text\n"
           "  --version   show the version\n";
}

// Expects the words without the program's name, as the first one is already taken for an option or
// a command. The error text is set only when no value is returned.
std::optional<Arguments> parseArguments(const std::vector<std::string>& args, std::string& error)
{
    Arguments result;
    std::size_t i = 0;
    // Options count only before the command word. After it, a word with a dash is an ordinary
    // argument, so DATA may be "-5", and "query --help" takes --help for a key name.
    for (; i < args.size() && args[i].starts_with("-"); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            result.action = Action::Help;
            return result;
        }
        if (arg == "--version") {
            result.action = Action::Version;
            return result;
        }
        if (arg == dbOption) {
            // The increment moves on to the file name, and the loop's own increment then steps
            // past it.
            if (++i == args.size() || args[i].empty()) {
                error = "--db needs a file name";
                return std::nullopt;
            }
            result.database = args[i];
        } else if (arg.starts_with("--db=") && arg.size() > dbOption.size() + 1) {
            // In "--db=x" the name starts at position 5, the length of "--db" plus one for the
            // equals sign. A bare "--db=" is not accepted here and ends as an unknown option.
            result.database = std::string(arg.substr(dbOption.size() + 1));
        } else {
            error = "unknown option " + quoteForMessage(arg);
            return std::nullopt;
        }
    }
    if (i == args.size()) {
        error = "no command given (try --help)";
        return std::nullopt;
    }

    // From here on i marks the first word after the command. For "set K V sz x" that leaves i at 1
    // and a count of 4.
    const std::string& word = args[i++];
    const CommandShape* shape = nullptr;
    for (const auto& command : commands)
        if (command.name == word)
            shape = &command;
    if (!shape) {
        error = "unknown command " + quoteForMessage(word) + " (try --help)";
        return std::nullopt;
    }
    const std::size_t count = args.size() - i;
    if (count < shape->minArgs || count > shape->maxArgs) {
        error = "wrong number of arguments for " + word + " (try --help)";
        return std::nullopt;
    }
    result.action = shape->action;

    if (count > 0) {
        result.hasKey = true;
        result.keyName = args[i];
        if (!platform::Registry::parseKeyName(result.keyName, result.hive, result.keyPath)) {
            error = "malformed key name " + quoteForMessage(result.keyName);
            return std::nullopt;
        }
        // Only export reads a whole hive; the other commands need a key inside one.
        if (result.keyPath.empty() && result.action != Action::Export && result.action != Action::Query) {
            // Reached by set and delete, so "delete HKLM" is refused, while query and export
            // accept a bare hive.
            error = "a key inside the hive is needed, not " + quoteForMessage(result.keyName);
            return std::nullopt;
        }
    }
    if (count > 1)
        result.valueName = args[i + 1];
    if (result.action == Action::Set) {
        const auto type = parseTypeName(args[i + 2]);
        if (!type) {
            error =
                "unknown value type " + quoteForMessage(args[i + 2]) + " (REG_SZ, REG_DWORD or REG_BINARY)";
            return std::nullopt;
        }
        result.type = *type;
        // Not checked against the type at this point: "set KEY VALUE dword abc" still parses,
        // provided the key name is well formed.
        result.data = args[i + 3];
    }
    return result;
}

} // namespace ostrelreg

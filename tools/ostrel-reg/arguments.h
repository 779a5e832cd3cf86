#pragma once
// The command line of ostrel-reg:
//   ostrel-reg [--db FILE] query KEY [VALUE]
//   ostrel-reg [--db FILE] set KEY VALUE TYPE DATA
//   ostrel-reg [--db FILE] delete KEY [VALUE]
//   ostrel-reg [--db FILE] export [KEY]
//   ostrel-reg --help | --version
// Options come before the command; everything after it is positional, so value names and data
// may start with '-'.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace ostrelreg {

enum class Action { Help, Version, Query, Set, Delete, Export };

struct Arguments {
    Action action = Action::Help;
    std::optional<std::filesystem::path> database; // --db; the system registry otherwise
    bool hasKey = false;                           // export without KEY lists everything
    platform::Hive hive = platform::Hive::LocalMachine;
    std::string keyPath; // empty for a bare hive name
    std::string keyName; // as the user wrote it, for messages
    std::optional<std::string> valueName;
    platform::RegType type = platform::RegType::Binary;
    std::string data;
};

// Parses argv (without the program name). On failure returns nullopt and sets `error` to a
// one-line message.
std::optional<Arguments> parseArguments(const std::vector<std::string>& args, std::string& error);

// The text --help prints.
const char* usageText();

} // namespace ostrelreg

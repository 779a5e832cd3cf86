#pragma once
// Reading a hand-written description (a machine, a disc): refusing what no reader should see,
// and pointing the author at the line to fix, "FILE:LINE: path: reason", in words rather than
// the parser's internal error numbers.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json_locator.h"
#include "sim/machine.h"

namespace sim {

// A description's JSON and where each of its values starts.
struct ParsedDescription {
    nlohmann::json document;
    JsonLocator locator;
};

// Parses `text`. Nothing, with error.line and error.reason set (error.file is left as it is),
// when it nests deeper than kMaxMachineNesting, is not JSON, or gives one key twice in an object.
std::optional<ParsedDescription> parseDescription(std::string_view text, LoadError& error);

// Points `error` at the value at `pointer` (a JSON pointer) that a reader refused for `reason`.
void refuseAt(const JsonLocator& locator, const std::string& pointer, const std::string& reason,
              LoadError& error);

} // namespace sim

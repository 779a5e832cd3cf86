#pragma once
// Where each value of a JSON text starts, by JSON pointer, so that a description that parses but
// means nothing sensible can be refused with the line the author has to fix.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

class JsonLocator {
public:
    // Scans `text`, which must already be known to be valid JSON. Object members are recorded
    // at the line of their key, array elements at the line where they begin.
    explicit JsonLocator(std::string_view text);

    // 1-based line of the value at `pointer` ("/devices/0/driver"); 0 when unknown.
    int lineOf(const std::string& pointer) const;

    // The first member name that occurs twice in one object, with its pointer, if any. JSON
    // parsers keep only one of them silently, which hides mistakes in hand-written files.
    const std::optional<std::string>& duplicateKey() const { return duplicate_; }
    int duplicateLine() const { return duplicateLine_; } // line of its second occurrence

private:
    std::map<std::string, int> lines_;
    std::optional<std::string> duplicate_;
    int duplicateLine_ = 0;
};

// 1-based line of a byte offset in `text`.
int lineAtOffset(std::string_view text, std::size_t offset);

// A member name written as one JSON pointer token ("~" and "/" escaped).
std::string pointerToken(std::string_view name);

} // namespace sim

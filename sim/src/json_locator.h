#pragma once
// Where each value of a JSON text starts, by JSON pointer, so that a description that parses but
// means nothing sensible can be refused with the line the author has to fix.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Values are kept as a tree of pointer tokens, so scanning takes time and memory in proportion to
// the text however deep it nests.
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
    struct Node {
        std::size_t parent = 0;
        std::string token; // escaped as in a pointer
        int line = 0;
        std::map<std::string, std::size_t, std::less<>> children;
    };

    // The child of `parent` named `token`, recorded at `line` unless it was recorded before.
    std::size_t child(std::size_t parent, std::string token, int line);
    std::string pointerOf(std::size_t node) const;

    std::vector<Node> nodes_; // nodes_[0] is the whole document
    std::optional<std::string> duplicate_;
    int duplicateLine_ = 0;
};

// How deeply arrays and objects nest in `text` (0 for a lone scalar). Only brackets outside
// strings count, so it works on any text, valid JSON or not.
std::size_t nestingDepth(std::string_view text);

// 1-based line of a byte offset in `text`.
int lineAtOffset(std::string_view text, std::size_t offset);

// A member name written as one JSON pointer token ("~" and "/" escaped).
std::string pointerToken(std::string_view name);

} // namespace sim

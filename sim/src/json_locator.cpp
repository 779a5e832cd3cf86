#include "json_locator.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace sim {
namespace {

// A container being scanned: its node, whether it is an object, the next array index and the
// member names seen so far.
struct Frame {
    std::size_t node = 0;
    bool isObject = false;
    std::size_t nextIndex = 0;
    std::set<std::string> keys;
};

// Reads a JSON string starting at the opening quote; returns the decoded-enough text (escapes
// other than \" and \\ are kept as written, which is all a member name comparison needs) and
// leaves `pos` after the closing quote.
std::string readString(std::string_view text, std::size_t& pos, int& line)
{
    std::string out;
    ++pos; // opening quote
    while (pos < text.size() && text[pos] != '"') {
        char c = text[pos];
        if (c == '\\' && pos + 1 < text.size()) {
            char next = text[pos + 1];
            if (next == '"' || next == '\\' || next == '/')
                out += next;
            else {
                out += c;
                out += next;
            }
            pos += 2;
            continue;
        }
        if (c == '\n')
            ++line;
        out += c;
        ++pos;
    }
    ++pos; // closing quote
    return out;
}

} // namespace

std::string pointerToken(std::string_view name)
{
    std::string out;
    for (char c : name) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

int lineAtOffset(std::string_view text, std::size_t offset)
{
    int line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n')
            ++line;
    return line;
}

std::size_t JsonLocator::child(std::size_t parent, std::string token, int line)
{
    auto found = nodes_[parent].children.find(token);
    if (found != nodes_[parent].children.end())
        return found->second;
    const std::size_t index = nodes_.size();
    nodes_[parent].children.emplace(token, index);
    nodes_.push_back(Node{parent, std::move(token), line, {}});
    return index;
}

std::string JsonLocator::pointerOf(std::size_t node) const
{
    std::vector<const std::string*> tokens;
    for (; node != 0; node = nodes_[node].parent)
        tokens.push_back(&nodes_[node].token);
    std::string pointer;
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it)
        pointer += "/" + **it;
    return pointer;
}

JsonLocator::JsonLocator(std::string_view text)
{
    std::vector<Frame> stack;
    int line = 1;
    std::size_t pos = 0;
    // The value that starts next, when the scanner is between a key and its value.
    std::optional<std::size_t> pendingMember;
    nodes_.push_back(Node{});

    // Called where a value begins: records array elements (members were recorded at their key).
    auto valueStarts = [&]() -> std::size_t {
        if (pendingMember)
            return *std::exchange(pendingMember, std::nullopt);
        if (stack.empty()) {
            nodes_[0].line = line;
            return 0;
        }
        Frame& parent = stack.back();
        return child(parent.node, std::to_string(parent.nextIndex++), line);
    };

    while (pos < text.size()) {
        char c = text[pos];
        if (c == '\n') {
            ++line;
            ++pos;
        } else if (c == '{' || c == '[') {
            std::size_t node = valueStarts();
            stack.push_back(Frame{node, c == '{', 0, {}});
            ++pos;
        } else if (c == '}' || c == ']') {
            if (!stack.empty())
                stack.pop_back();
            ++pos;
        } else if (c == '"') {
            int startLine = line;
            bool isKey = !stack.empty() && stack.back().isObject && !pendingMember;
            if (isKey) {
                std::string key = readString(text, pos, line);
                Frame& parent = stack.back();
                std::size_t node = child(parent.node, pointerToken(key), startLine);
                if (!parent.keys.insert(std::move(key)).second && !duplicate_) {
                    duplicate_ = pointerOf(node);
                    duplicateLine_ = startLine;
                }
                pendingMember = node;
            } else {
                valueStarts();
                readString(text, pos, line);
            }
        } else if (c == ':' || c == ',' || c == ' ' || c == '\t' || c == '\r') {
            ++pos;
        } else {
            // A number, true, false or null: runs to the next delimiter.
            valueStarts();
            while (pos < text.size() && text[pos] != ',' && text[pos] != '}' && text[pos] != ']' &&
                   text[pos] != '\n' && text[pos] != ' ' && text[pos] != '\t' && text[pos] != '\r')
                ++pos;
        }
    }
}

int JsonLocator::lineOf(const std::string& pointer) const
{
    if (nodes_.empty())
        return 0;
    std::size_t node = 0;
    std::string_view rest = pointer;
    while (!rest.empty()) {
        if (rest.front() != '/')
            return 0;
        rest.remove_prefix(1);
        const std::size_t end = std::min(rest.find('/'), rest.size());
        auto found = nodes_[node].children.find(rest.substr(0, end));
        if (found == nodes_[node].children.end())
            return 0;
        node = found->second;
        rest.remove_prefix(end);
    }
    return nodes_[node].line;
}

std::size_t nestingDepth(std::string_view text)
{
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

} // namespace sim

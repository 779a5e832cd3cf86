#include "json_locator.h"

#include <set>
#include <vector>

namespace sim {
namespace {

// A container being scanned: its pointer, whether it is an object, the next array index and the
// member names seen so far.
struct Frame {
    std::string pointer;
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

JsonLocator::JsonLocator(std::string_view text)
{
    std::vector<Frame> stack;
    int line = 1;
    std::size_t pos = 0;
    // The pointer of the value that starts next, when the scanner is between a key and its value.
    std::optional<std::string> pendingMember;

    // Called where a value begins: records array elements (members were recorded at their key).
    auto valueStarts = [&]() -> std::string {
        if (pendingMember) {
            std::string p = *pendingMember;
            pendingMember.reset();
            return p;
        }
        if (stack.empty()) {
            lines_.emplace("", line);
            return "";
        }
        Frame& parent = stack.back();
        std::string p = parent.pointer + "/" + std::to_string(parent.nextIndex++);
        lines_.emplace(p, line);
        return p;
    };

    while (pos < text.size()) {
        char c = text[pos];
        if (c == '\n') {
            ++line;
            ++pos;
        } else if (c == '{' || c == '[') {
            std::string p = valueStarts();
            stack.push_back(Frame{p, c == '{', 0, {}});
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
                std::string p = parent.pointer + "/" + pointerToken(key);
                if (!parent.keys.insert(key).second && !duplicate_) {
                    duplicate_ = p;
                    duplicateLine_ = startLine;
                }
                lines_.emplace(p, startLine);
                pendingMember = p;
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
    auto it = lines_.find(pointer);
    return it == lines_.end() ? 0 : it->second;
}

} // namespace sim

#include "json_parse.h"

#include <exception>
#include <utility>

namespace sim {
namespace {

using nlohmann::json;

// "/devices/0/driver/x" -> "devices[0].driver.x", for messages.
std::string readablePath(const std::string& pointer)
{
    std::string out;
    std::size_t pos = 1;
    while (pos <= pointer.size() && !pointer.empty()) {
        const std::size_t next = pointer.find('/', pos);
        const std::string token =
            pointer.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        if (!token.empty() && token.find_first_not_of("0123456789") == std::string::npos)
            out += "[" + token + "]";
        else
            out += (out.empty() ? "" : ".") + token;
        if (next == std::string::npos)
            break;
        pos = next + 1;
    }
    return out;
}

// The parser quotes the bytes it last read, which may stop inside a multi-byte character or not be
// UTF-8 at all; the message travels in JSON replies, which hold only UTF-8 (writing one that does
// not throws), so such bytes become U+FFFD here.
std::string asUtf8(const std::string& text)
{
    return json::parse(json(text).dump(-1, ' ', false, json::error_handler_t::replace)).get<std::string>();
}

std::optional<json> parseJson(std::string_view text, LoadError& error)
{
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        // e.byte is 1-based and points just past the offending character.
        // A text that ends too early is reported at its last written line, not the empty one after it.
        std::size_t offset = e.byte > 0 ? e.byte - 1 : 0;
        if (offset >= text.size()) {
            const auto last = text.find_last_not_of(" \t\r\n");
            offset = last == std::string_view::npos ? 0 : last;
        }
        error.line = lineAtOffset(text, offset);
        const std::string what = e.what();
        const auto at = what.find("syntax error");
        error.reason = asUtf8(at == std::string::npos ? what : what.substr(at));
    } catch (const std::exception& e) {
        error.reason = asUtf8(e.what());
    }
    return std::nullopt;
}

} // namespace

std::optional<ParsedDescription> parseDescription(std::string_view text, LoadError& error)
{
    // A real description nests a handful of levels; refusing far deeper ones before parsing keeps
    // a hostile file from costing time and memory (and parser stack) in proportion to its depth.
    if (nestingDepth(text) > kMaxMachineNesting) {
        error.reason = "nested deeper than " + std::to_string(kMaxMachineNesting) + " levels";
        return std::nullopt;
    }
    std::optional<json> document = parseJson(text, error);
    if (!document)
        return std::nullopt;
    JsonLocator locator(text);
    if (const auto& duplicate = locator.duplicateKey()) {
        error.line = locator.duplicateLine();
        error.reason = readablePath(*duplicate) + ": key given twice";
        return std::nullopt;
    }
    return ParsedDescription{std::move(*document), std::move(locator)};
}

void refuseAt(const JsonLocator& locator, const std::string& pointer, const std::string& reason,
              LoadError& error)
{
    error.line = locator.lineOf(pointer);
    const std::string where = readablePath(pointer);
    error.reason = where.empty() ? reason : where + ": " + reason;
}

} // namespace sim

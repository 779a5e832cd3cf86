// Reading and editing profile text in memory: one pass over the lines finds the section and key,
// and an edit touches only the bytes it must, so everything else in the file survives unchanged.
#include "platform/profile.h"

#include <climits>
#include <cstdint>
#include <iterator>

#include "platform/ascii.h"

namespace platform::profile {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b)
{
    return equalIgnoringAsciiCase(a, b);
}

// One line of the text: [begin, end) is its content without the line ending, and `next` is where
// the following line starts (the end of the text for the last line). A line ends at "\r\n", "\n"
// or a bare "\r", so files from any platform read alike.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;

    bool hasEnding() const { return next != end; }
};

Line lineAt(std::string_view text, std::size_t begin)
{
    Line line{begin, text.size(), text.size()};
    const std::size_t lineBreak = text.find_first_of("\r\n", begin);
    if (lineBreak != std::string_view::npos) {
        line.end = lineBreak;
        line.next = lineBreak + 1;
        if (text[lineBreak] == '\r' && line.next < text.size() && text[line.next] == '\n')
            ++line.next;
    }
    return line;
}

enum class Kind { Other, Section, Entry };

struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name;      // section name or key
    std::size_t valueStart = 0; // entries: offset in the text of the first byte after '=' and blanks
};

Parsed parse(std::string_view text, const Line& line)
{
    const std::string_view content = text.substr(line.begin, line.end - line.begin);
    const std::string_view body = trimmed(content);
    Parsed parsed;
    if (body.empty() || body.front() == ';')
        return parsed;
    if (body.front() == '[') {
        parsed.kind = Kind::Section;
        const std::string_view afterBracket = body.substr(1);
        parsed.name = trimmed(afterBracket.substr(0, afterBracket.find(']')));
        return parsed;
    }
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos)
        return parsed;
    parsed.kind = Kind::Entry;
    parsed.name = trimmed(content.substr(0, equals));
    std::size_t start = equals + 1;
    while (start < content.size() && isBlank(content[start]))
        ++start;
    parsed.valueStart = line.begin + start;
    return parsed;
}

std::string_view cleanValue(std::string_view raw)
{
    raw = raw.substr(0, raw.find('\0'));
    raw = trimmed(raw);
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
        raw = raw.substr(1, raw.size() - 2);
    return raw;
}

// Where the section and key were found, as line positions.
struct Location {
    std::optional<Line> header;    // the first matching section
    std::optional<Line> lastEntry; // the section's last entry line
    std::optional<Line> entry;     // the first matching key in it
    std::size_t valueStart = 0;
};

Location locate(std::string_view text, std::string_view section, std::string_view key)
{
    Location found;
    bool inside = false;
    for (std::size_t at = 0; at < text.size();) {
        const Line line = lineAt(text, at);
        at = line.next;
        const Parsed parsed = parse(text, line);
        if (parsed.kind == Kind::Section) {
            if (inside)
                break; // only the first matching section counts
            if (sameName(parsed.name, section)) {
                inside = true;
                found.header = line;
            }
        } else if (inside && parsed.kind == Kind::Entry) {
            found.lastEntry = line;
            if (!found.entry && sameName(parsed.name, key)) {
                found.entry = line;
                found.valueStart = parsed.valueStart;
            }
        }
    }
    return found;
}

bool hasLineBreakOrZero(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool isNameShaped(std::string_view name)
{
    return !name.empty() && !hasLineBreakOrZero(name) && trimmed(name) == name;
}

std::string_view endingOf(std::string_view text, const Line& line)
{
    return text.substr(line.end, line.next - line.end);
}

// The line ending most lines of `text` use (on a tie, the one that got there first), so lines
// added to a file match it whatever platform wrote it; CRLF, as the classic writer uses, for a
// text without any.
std::string_view usualEndingOf(std::string_view text)
{
    constexpr std::string_view kEndings[] = {"\r\n", "\n", "\r"};
    std::size_t counts[std::size(kEndings)] = {};
    std::size_t best = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Line line = lineAt(text, at);
        at = line.next;
        for (std::size_t i = 0; i < std::size(kEndings); ++i)
            if (endingOf(text, line) == kEndings[i] && ++counts[i] > counts[best])
                best = i;
    }
    return kEndings[best];
}

} // namespace

std::optional<std::string_view> findValue(std::string_view text, std::string_view section,
                                          std::string_view key)
{
    const Location found = locate(text, section, key);
    if (!found.entry)
        return std::nullopt;
    const Line& line = *found.entry;
    return cleanValue(text.substr(found.valueStart, line.end - found.valueStart));
}

int toInt(std::string_view value)
{
    std::size_t at = 0;
    while (at < value.size() && (isBlank(value[at]) || value[at] == '\n'))
        ++at;
    bool negative = false;
    if (at < value.size() && (value[at] == '+' || value[at] == '-'))
        negative = value[at++] == '-';
    // Accumulated as a magnitude that stops growing just past int's range, so no digit count
    // overflows it.
    const std::int64_t limit = std::int64_t(INT_MAX) + 1;
    std::int64_t magnitude = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
        magnitude = magnitude * 10 + (value[at] - '0');
        if (magnitude > limit)
            magnitude = limit;
    }
    if (negative)
        return int(-magnitude); // -limit is INT_MIN
    return magnitude > INT_MAX ? INT_MAX : int(magnitude);
}

bool isWritableSection(std::string_view section)
{
    return isNameShaped(section) && section.find(']') == std::string_view::npos;
}

bool isWritableKey(std::string_view key)
{
    return isNameShaped(key) && key.find('=') == std::string_view::npos && key.front() != ';' &&
           key.front() != '[';
}

bool isWritableValue(std::string_view value)
{
    return !hasLineBreakOrZero(value);
}

std::optional<std::string> withValue(std::string_view text, std::string_view section, std::string_view key,
                                     std::optional<std::string_view> value)
{
    if (!isWritableSection(section) || !isWritableKey(key) || (value && !isWritableValue(*value)))
        return std::nullopt;
    const Location found = locate(text, section, key);
    std::string out;

    if (found.entry) {
        const Line& line = *found.entry;
        if (!value) {
            out.reserve(text.size());
            out.append(text.substr(0, line.begin)).append(text.substr(line.next));
            return out;
        }
        out.reserve(text.size() + value->size());
        out.append(text.substr(0, found.valueStart)).append(*value).append(text.substr(line.end));
        return out;
    }
    if (!value)
        return std::string(text);

    const std::string_view usual = usualEndingOf(text);
    const std::string entry = std::string(key).append("=").append(*value);
    if (found.header) {
        // After the section's last entry (or its header); a last line without an ending gets one.
        // A bare CR put before a "\n" would join it into one CRLF and swallow the empty line that
        // "\n" ends, so there the new line ends like the line it follows.
        const Line& after = found.lastEntry ? *found.lastEntry : *found.header;
        const bool wouldJoin = usual == "\r" && text.substr(after.next).starts_with('\n');
        const std::string_view eol = wouldJoin ? endingOf(text, after) : usual;
        out.reserve(text.size() + entry.size() + 2 * eol.size());
        out.append(text.substr(0, after.next));
        if (!after.hasEnding())
            out.append(eol);
        out.append(entry).append(eol).append(text.substr(after.next));
        return out;
    }
    out.reserve(text.size() + section.size() + entry.size() + 3 * usual.size() + 2);
    out.append(text);
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        out.append(usual);
    out.append("[").append(section).append("]").append(usual).append(entry).append(usual);
    return out;
}

} // namespace platform::profile

#pragma once
// Quoting what the user gave (a key name, a value, a file name) inside a one-line message.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// `text` in double quotes, for an error message. Control characters show as \xNN so the message
// stays on one line, and text longer than `limit` bytes is cut to its first `limit` bytes (never
// inside a UTF-8 character) followed by "...": a ten-thousand-character argument must not bury
// the message.
std::string quoteForMessage(std::string_view text, std::size_t limit = 60);

} // namespace platform

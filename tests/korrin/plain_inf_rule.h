#pragma once
// What the INF text scan must answer, written as plainly as possible so that the fast scanner can
// be checked against it.

#include <algorithm>
#include <string>
#include <string_view>

#include "scanner.h"

namespace testsupport {

// The rule as plainly as it can be written: cut the text into pieces, end each at its first zero
// byte, upper-case it and look.
inline bool plainInfVerdict(std::string_view text)
{
    bool controller = false, maker = false;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::size_t line = newline == std::string_view::npos ? text.size() : newline + 1;
        const std::size_t length = std::min(line, korrin::kPieceChars);
        std::string piece(text.substr(0, length));
        text.remove_prefix(length);
        piece.resize(piece.find('\0') == std::string::npos ? piece.size() : piece.find('\0'));
        for (char& c : piece)
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        for (std::string_view id : korrin::kControllerIds)
            controller = controller || piece.find(id) != std::string::npos;
        maker = maker || piece.find(korrin::kMakerKeyword) != std::string::npos;
    }
    return controller && maker;
}

} // namespace testsupport

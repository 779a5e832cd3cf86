// The INF text scan. Pieces are cut lazily: the text is searched as a whole for places where the
// maker's name or an id may start, and only a real match is checked against the piece it falls
// in. Most INF text names neither, so the common cost is one pass of a few vector compares per
// 16 bytes, with no copying and no case conversion.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "scanner.h"

namespace korrin {
namespace {

constexpr std::string_view kIdPrefix = "VEN_";

// ASCII upper case, as the needles are written.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `text` starts with the upper-case `needle`, ignoring the case of `text`.
bool startsWithUpper(std::string_view text, std::string_view needle)
{
    if (text.size() < needle.size())
        return false;
    for (std::size_t i = 0; i < needle.size(); ++i)
        if (upper(text[i]) != needle[i])
            return false;
    return true;
}

// 16 bytes, compared all at once (SSE2 on x86-64, NEON on ARM).
using Block = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t kBlock = sizeof(Block);
constexpr std::size_t kBlockReach = kBlock + 5; // bytes read for one block: the offsets below

Block load(const char* at)
{
    Block block;
    std::memcpy(&block, at, sizeof block);
    return block;
}

// Whether any of the 16 positions from `at` may start "OSTREL" (an O with an L five bytes on) or
// "VEN_" (a V with an underscore three bytes on), in any case. OR-ing 0x20 folds exactly the
// upper-case letters onto the lower-case ones, and nothing else onto o, l or v.
bool blockMayMatch(const char* at)
{
    const Block folded = load(at) | 0x20;
    const auto hits =
        ((folded == 'o') & ((load(at + 5) | 0x20) == 'l')) | ((folded == 'v') & (load(at + 3) == '_'));
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Where pieces start in text that starts with one: at every line start and every 254 characters
// into a line. Asked about rising positions only, so the newlines are searched once overall.
class PieceMap {
public:
    explicit PieceMap(std::string_view text) : lineStart_(text.data()), searched_(text.data()) {}

    // Whether [at, at + length), which holds no newline, lies inside one piece, before any zero
    // byte of it: a piece is C text, so nothing after a zero byte is part of it.
    bool seen(const char* at, std::size_t length)
    {
        if (const void* newline = ::memrchr(searched_, '\n', static_cast<std::size_t>(at - searched_)))
            lineStart_ = static_cast<const char*>(newline) + 1;
        searched_ = at;
        const std::size_t column = static_cast<std::size_t>(at - lineStart_);
        const char* pieceStart = at - column % kPieceChars;
        const std::size_t used = column % kPieceChars + length;
        return used <= kPieceChars && !std::memchr(pieceStart, '\0', used);
    }

private:
    const char* lineStart_;
    const char* searched_; // every newline before this is accounted for in lineStart_
};

} // namespace

void InfTextScanner::scanPieces(std::string_view text)
{
    PieceMap pieces(text);
    const char* const end = text.data() + text.size();
    // Tests one position; returns whether both are found and the rest need not be looked at.
    auto test = [&](const char* at) {
        const std::string_view rest(at, static_cast<std::size_t>(end - at));
        if (!maker_ && startsWithUpper(rest, kMakerKeyword))
            maker_ = pieces.seen(at, kMakerKeyword.size());
        if (!controller_ && startsWithUpper(rest, kIdPrefix)) {
            for (std::string_view id : kControllerIds) {
                if (startsWithUpper(rest, id)) {
                    controller_ = pieces.seen(at, id.size());
                    break;
                }
            }
        }
        return controller_ && maker_;
    };

    const char* at = text.data();
    for (; static_cast<std::size_t>(end - at) >= kBlockReach; at += kBlock) {
        if (!blockMayMatch(at))
            continue;
        for (std::size_t i = 0; i < kBlock; ++i)
            if (test(at + i))
                return;
    }
    for (; at < end; ++at)
        if (test(at))
            return;
}

std::size_t InfTextScanner::continuePiece(std::string_view bytes)
{
    std::size_t take = std::min(kPieceChars - piece_.size(), bytes.size());
    const void* newline = std::memchr(bytes.data(), '\n', take);
    if (newline)
        take = static_cast<std::size_t>(static_cast<const char*>(newline) - bytes.data()) + 1;
    piece_.append(bytes.data(), take);
    if (newline || piece_.size() == kPieceChars) {
        scanPieces(piece_);
        piece_.clear();
    }
    return take;
}

void InfTextScanner::feed(std::string_view bytes)
{
    // Finish the piece carried over from the last slice; what is left then starts a piece.
    if (!piece_.empty())
        bytes.remove_prefix(continuePiece(bytes));
    if (bytes.empty())
        return;

    // Everything up to the last, unfinished piece is scanned here; that piece waits for the
    // next slice, so that no match is cut by where a read happened to end.
    const void* lastNewline = ::memrchr(bytes.data(), '\n', bytes.size());
    const std::size_t lineStart =
        lastNewline ? static_cast<std::size_t>(static_cast<const char*>(lastNewline) - bytes.data()) + 1 : 0;
    const std::size_t whole = bytes.size() - (bytes.size() - lineStart) % kPieceChars;
    if (!isDriverInf())
        scanPieces(bytes.substr(0, whole));
    piece_.assign(bytes.substr(whole));
}

void InfTextScanner::finish()
{
    if (!piece_.empty()) {
        scanPieces(piece_);
        piece_.clear();
    }
}

} // namespace korrin

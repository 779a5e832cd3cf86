#pragma once
// The removal itself, without any user interface: finds the driver's INF files in INF/ and
// INF/OTHER/ under the system root and deletes each together with its precompiled PNF file.
// Runs on the calling thread and blocks while it reads and deletes. Nothing throws; files that
// cannot be read or deleted are skipped silently.

#include <array>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace korrin {

// Controller hardware ids searched for, compared as upper-case text.
inline constexpr std::array<std::string_view, 9> kControllerIds{
    "VEN_8086&DEV_2415", "VEN_8086&DEV_2425", "VEN_8086&DEV_2445", "VEN_8086&DEV_2485", "VEN_8086&DEV_7195",
    "VEN_1106&DEV_3058", "VEN_1106&DEV_3059", "VEN_1039&DEV_7012", "VEN_10B9&DEV_5451",
};
inline constexpr std::string_view kMakerKeyword = "OSTREL";

// Text is examined in pieces of at most this many characters: a line, or the next part of a
// longer one. A word split across two pieces is not seen.
inline constexpr std::size_t kPieceChars = 254;

// Where the scan reports how far it got, in percent (5 at the start, at most 89 during the
// scan, 100 at the end).
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void setProgress(int percent) = 0;
};

// Accumulates what an INF's text names, fed in any slices; pieces are cut as described above.
class InfTextScanner {
public:
    void feed(std::string_view bytes);
    void finish(); // the last, unterminated piece

    bool namesController() const { return controller_; }
    bool namesMaker() const { return maker_; }
    bool isDriverInf() const { return controller_ && maker_; }

private:
    std::size_t continuePiece(std::string_view bytes); // adds to the carried piece; returns bytes used
    void scanPieces(std::string_view text);            // text of whole pieces only

    std::string piece_; // an unfinished piece carried to the next slice
    bool controller_ = false;
    bool maker_ = false;
};

// The companion name: the file name's extension (its last full stop and the three characters
// after it) replaced by ".PNF"; full stops in folder names are left alone.
std::string companionName(std::string_view inf);
std::filesystem::path companionPnf(const std::filesystem::path& inf);

// The whole removal over INF/ then INF/OTHER/ under `systemRoot`, every "*.INF" (any case) in
// the order the folder lists them. A folder that cannot be listed, or that is a symbolic link, is
// skipped. A driver INF (a regular file, never a link) is deleted together with its companion,
// found without regard to case in the same folder and deleted when it is a regular file or a
// symbolic link (the link itself, never its target).
void removeDriverInfs(const std::filesystem::path& systemRoot, ProgressSink& progress);

// Whether `option` (e.g. "-s") was given: a case-sensitive substring of the arguments after the
// program path, joined by single spaces.
bool optionGiven(std::span<const std::string> arguments, std::string_view option);

} // namespace korrin

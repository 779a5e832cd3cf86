#include "scanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace korrin {
namespace {

constexpr std::string_view kIdPrefix = "VEN_";
constexpr int kStartPercent = 5;
constexpr int kScanCeiling = 90; // the bar stays below this during the scan
constexpr int kFilesPerStep = 10;

// ASCII upper case, branch-free so that whole buffers convert in vector steps.
char upper(char c)
{
    return static_cast<char>(c - 32 * (static_cast<unsigned char>(c - 'a') < 26));
}

// Where `needle` first occurs in `text`, or nullptr: glibc's memmem, much faster than a
// first-character scan on text where that character is common.
const char* find(std::string_view text, std::string_view needle)
{
    return static_cast<const char*>(::memmem(text.data(), text.size(), needle.data(), needle.size()));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

bool hasInfExtension(std::string_view name)
{
    return name.size() >= 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".INF");
}

// Names in `folder`, in the order the file system lists them; empty when it cannot be listed.
std::vector<std::string> listFolder(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

void scanFolder(const std::filesystem::path& folder, ProgressSink& progress, int& pos, int& count)
{
    for (const std::string& name : listFolder(folder)) {
        if (!hasInfExtension(name))
            continue;
        removeInfIfDriver(folder / name);
        if (count % kFilesPerStep == 0 && pos < kScanCeiling)
            progress.setProgress(pos++);
        ++count;
    }
}

} // namespace

std::size_t InfTextScanner::takePiece(std::string_view bytes)
{
    std::size_t take = std::min(kPieceChars - piece_.size(), bytes.size());
    const void* newline = std::memchr(bytes.data(), '\n', take);
    if (newline)
        take = static_cast<std::size_t>(static_cast<const char*>(newline) - bytes.data()) + 1;
    const bool complete = newline || piece_.size() + take == kPieceChars;
    if (complete && piece_.empty()) {
        examine(bytes.substr(0, take)); // the usual case: a whole piece inside the input
    } else {
        piece_.append(bytes.data(), take);
        if (complete) {
            examine(piece_);
            piece_.clear();
        }
    }
    return take;
}

bool InfTextScanner::mayMatch(std::string_view bytes)
{
    upperCased_.resize(bytes.size());
    std::transform(bytes.begin(), bytes.end(), upperCased_.begin(), upper);
    const std::string_view text = upperCased_;
    if (!maker_ && find(text, kMakerKeyword))
        return true;
    if (!controller_) {
        for (const char* at = find(text, kIdPrefix); at;
             at = find(text.substr(at - text.data() + 1), kIdPrefix)) {
            const std::string_view candidate = text.substr(static_cast<std::size_t>(at - text.data()));
            if (std::any_of(kControllerIds.begin(), kControllerIds.end(),
                            [&](std::string_view id) { return candidate.starts_with(id); }))
                return true;
        }
    }
    return false;
}

void InfTextScanner::feed(std::string_view bytes)
{
    // Finish the piece carried over from the last slice; `bytes` then starts a piece.
    while (!piece_.empty() && !bytes.empty())
        bytes.remove_prefix(takePiece(bytes));
    if (bytes.empty())
        return;

    // Most text names neither the maker nor a controller anywhere. Then no piece of it can, and
    // only the unfinished last piece needs keeping for the next slice.
    if (!mayMatch(bytes)) {
        const void* lastNewline = ::memrchr(bytes.data(), '\n', bytes.size());
        const std::size_t lineStart =
            lastNewline ? static_cast<std::size_t>(static_cast<const char*>(lastNewline) - bytes.data()) + 1
                        : 0;
        const std::size_t tail = (bytes.size() - lineStart) % kPieceChars;
        piece_.assign(bytes.data() + bytes.size() - tail, tail);
        return;
    }
    while (!bytes.empty())
        bytes.remove_prefix(takePiece(bytes));
}

void InfTextScanner::finish()
{
    if (!piece_.empty()) {
        examine(piece_);
        piece_.clear();
    }
}

void InfTextScanner::examine(std::string_view raw)
{
    char upperCased[kPieceChars];
    std::transform(raw.begin(), raw.end(), upperCased, upper);
    const std::string_view piece(upperCased, raw.size());

    // A piece is C text: nothing after a zero byte is part of it. Rarely needed, so measured
    // only when something matched.
    std::size_t visible = std::string_view::npos;
    auto seen = [&](std::size_t at, std::size_t length) {
        if (visible == std::string_view::npos)
            visible = ::strnlen(upperCased, piece.size());
        return at + length <= visible;
    };

    if (!controller_) {
        // Every id starts "VEN_": look only where that does.
        for (auto at = piece.find(kIdPrefix); at != std::string_view::npos && !controller_;
             at = piece.find(kIdPrefix, at + 1)) {
            const std::string_view candidate = piece.substr(at);
            controller_ = std::any_of(kControllerIds.begin(), kControllerIds.end(), [&](std::string_view id) {
                return candidate.starts_with(id) && seen(at, id.size());
            });
        }
    }
    if (!maker_) {
        const auto at = piece.find(kMakerKeyword);
        maker_ = at != std::string_view::npos && seen(at, kMakerKeyword.size());
    }
}

bool isDriverInf(const std::filesystem::path& path)
{
    // O_NOFOLLOW: a link planted in the INF folder must not make us read (and then judge) a file
    // elsewhere. O_NONBLOCK: a FIFO named *.INF must not stall the scan.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    InfTextScanner scanner;
    char buffer[64 * 1024];
    while (!scanner.isDriverInf()) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // end of file or a read error: judge what was read
        scanner.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    scanner.finish();
    ::close(fd);
    return scanner.isDriverInf();
}

std::filesystem::path companionPnf(const std::filesystem::path& inf)
{
    std::string name = inf.filename().string();
    std::string::size_type dot = name.rfind('.');
    std::string companion = dot == std::string::npos
                                ? name + ".PNF"
                                : name.substr(0, dot) + ".PNF" + name.substr(std::min(name.size(), dot + 4));
    return inf.parent_path() / companion;
}

bool removeInfIfDriver(const std::filesystem::path& path)
{
    if (!isDriverInf(path))
        return false;
    bool removed = ::unlink(path.c_str()) == 0;

    // Windows finds "OEM3.PNF" whatever the case of its name; so do we.
    const std::filesystem::path companion = companionPnf(path);
    const std::string wanted = companion.filename().string();
    for (const std::string& name : listFolder(companion.parent_path())) {
        if (!equalsIgnoringCase(name, wanted))
            continue;
        const std::filesystem::path file = companion.parent_path() / name;
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            ::unlink(file.c_str());
    }
    return removed;
}

void removeDriverInfs(const std::filesystem::path& systemRoot, ProgressSink& progress)
{
    progress.setProgress(kStartPercent);
    int pos = kStartPercent;
    int count = 0;
    scanFolder(systemRoot / "INF", progress, pos, count);
    scanFolder(systemRoot / "INF" / "OTHER", progress, pos, count);
    progress.setProgress(100);
}

bool optionGiven(std::span<const std::string> arguments, std::string_view option)
{
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            line += ' ';
        line += arguments[i];
    }
    return line.find(option) != std::string::npos;
}

} // namespace korrin

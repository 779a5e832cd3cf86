// The folder walk and the deletions. Every folder is opened one component at a time from the
// system root without following links, and every file is opened, checked and deleted relative to
// the opened folder: a link or a rename elsewhere in the tree can never steer a read or a
// deletion outside the real INF folders.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "scanner.h"

namespace korrin {
namespace {

constexpr int kStartPercent = 5;
constexpr int kScanCeiling = 90; // the bar stays below this during the scan
constexpr int kFilesPerStep = 10;

// A file descriptor, closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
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

// The folder `name` inside the open folder `parent`; -1 when it is missing, not a folder or
// a symbolic link.
int openFolderAt(int parent, const char* name)
{
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Names in the open `folder`, in the order the file system lists them; empty when it cannot be
// listed.
std::vector<std::string> listFolder(int folder)
{
    std::vector<std::string> names;
    // A descriptor of its own for the listing, which fdopendir takes over.
    Fd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = listing.valid() ? ::fdopendir(listing.get()) : nullptr;
    if (!dir)
        return names;
    listing.release();
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// Whether `name` in `folder` is a regular file (not a link) whose text names a controller and
// the maker; `judged` receives what was read, so that the deletion can make sure it removes
// that very file.
bool isDriverInfAt(int folder, const std::string& name, struct stat& judged)
{
    // O_NONBLOCK: a FIFO named *.INF must not stall the scan.
    Fd file(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!file.valid() || ::fstat(file.get(), &judged) != 0 || !S_ISREG(judged.st_mode))
        return false;
    InfTextScanner scanner;
    char buffer[64 * 1024];
    off_t total = 0;
    while (!scanner.isDriverInf()) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // end of file or a read error: judge what was read
        scanner.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        total += n;
        // A short read up to the size the file had when opened is its end; this saves the
        // further read that would return nothing, one system call in five per file.
        if (static_cast<std::size_t>(n) < sizeof buffer && total >= judged.st_size)
            break;
    }
    scanner.finish();
    return scanner.isDriverInf();
}

// Deletes `name` from `folder` when it is still the file described by `judged`.
void removeJudged(int folder, const std::string& name, const struct stat& judged)
{
    struct stat now {};
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == judged.st_dev &&
        now.st_ino == judged.st_ino)
        ::unlinkat(folder, name.c_str(), 0);
}

// Deletes every entry of `names` in `folder` that is the companion of `inf`. Windows finds
// "OEM3.PNF" whatever the case of its name; so do we. Only a regular file or a symbolic link
// (the link itself, never its target) is deleted.
void removeCompanions(int folder, const std::string& inf, const std::vector<std::string>& names)
{
    const std::string wanted = companionName(inf);
    for (const std::string& name : names) {
        if (!equalsIgnoringCase(name, wanted))
            continue;
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            ::unlinkat(folder, name.c_str(), 0);
    }
}

void scanFolder(int folder, ProgressSink& progress, int& pos, int& count)
{
    // The companions are looked up in this same listing: one listing per folder, not one per
    // driver INF.
    const std::vector<std::string> names = listFolder(folder);
    for (const std::string& name : names) {
        if (!hasInfExtension(name))
            continue;
        struct stat judged {};
        if (isDriverInfAt(folder, name, judged)) {
            removeJudged(folder, name, judged);
            removeCompanions(folder, name, names);
        }
        if (count % kFilesPerStep == 0 && pos < kScanCeiling)
            progress.setProgress(pos++);
        ++count;
    }
}

} // namespace

std::string companionName(std::string_view inf)
{
    const std::size_t dot = inf.rfind('.');
    if (dot == std::string_view::npos)
        return std::string(inf) + ".PNF";
    return std::string(inf.substr(0, dot)) + ".PNF" + std::string(inf.substr(std::min(inf.size(), dot + 4)));
}

std::filesystem::path companionPnf(const std::filesystem::path& inf)
{
    return inf.parent_path() / companionName(inf.filename().string());
}

void removeDriverInfs(const std::filesystem::path& systemRoot, ProgressSink& progress)
{
    progress.setProgress(kStartPercent);
    int pos = kStartPercent;
    int count = 0;
    // The system root itself is where the configuration says it is, even through a link; below
    // it, INF and INF/OTHER must be real folders.
    const Fd root(::open(systemRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const Fd inf(root.valid() ? openFolderAt(root.get(), "INF") : -1);
    if (inf.valid()) {
        scanFolder(inf.get(), progress, pos, count);
        const Fd other(openFolderAt(inf.get(), "OTHER"));
        if (other.valid())
            scanFolder(other.get(), progress, pos, count);
    }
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

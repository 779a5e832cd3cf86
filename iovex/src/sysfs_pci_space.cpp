// Configuration space from /sys/bus/pci/devices (or a tree shaped like it).
//
// The probe's search visits every (bus, device, function) address in order, 65,280 of them. The
// folder is therefore listed once and indexed; addresses without a function never touch the file
// system, and only the files of functions that exist are opened, each once.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <map>
#include <optional>
#include <string_view>

#include "iovex/pci_space.h"

namespace iovex {
namespace {

struct SysfsName {
    unsigned domain, bus, device, function;
};

std::optional<unsigned> hexField(std::string_view text, std::size_t digits)
{
    if (text.size() != digits)
        return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "0000:00:1f.5" -> domain 0, bus 0, device 0x1f, function 5. Anything else is not a function.
std::optional<SysfsName> parseName(std::string_view name)
{
    if (name.size() != 12 || name[4] != ':' || name[7] != ':' || name[10] != '.')
        return std::nullopt;
    auto domain = hexField(name.substr(0, 4), 4);
    auto bus = hexField(name.substr(5, 2), 2);
    auto device = hexField(name.substr(8, 2), 2);
    auto function = hexField(name.substr(11, 1), 1);
    if (!domain || !bus || !device || !function || *device > 31 || *function > 7)
        return std::nullopt;
    return SysfsName{*domain, *bus, *device, *function};
}

// One function of the tree. Its config file is opened at the first read and kept open: a
// search reads every function once per query, and on a virtual machine an open costs several
// times the read itself. Reads through a kept descriptor still reach the device each time.
struct FunctionFile {
    std::string folder;
    int fd = -1;
    bool opened = false;
};

class SysfsPciSpace final : public PciSpace {
public:
    SysfsPciSpace(std::filesystem::path root, std::map<unsigned, FunctionFile> functions)
        : root_(std::move(root)), functions_(std::move(functions))
    {
        for (const auto& [key, file] : functions_)
            busExists_[key >> 8] = true;
    }

    ~SysfsPciSpace() override
    {
        for (auto& [key, file] : functions_)
            if (file.fd >= 0)
                ::close(file.fd);
    }

    SysfsPciSpace(const SysfsPciSpace&) = delete;
    SysfsPciSpace& operator=(const SysfsPciSpace&) = delete;

    std::size_t read(unsigned bus, PciFunctionAddress address, std::span<std::uint8_t> buffer) override
    {
        if (bus > 255 || !busExists_[bus])
            return 0;
        buffer = buffer.first(std::min<std::size_t>(buffer.size(), 256));
        std::fill(buffer.begin(), buffer.end(), 0xFF);
        if (address.device > 31 || address.function > 7)
            return buffer.size();
        auto it = functions_.find(bus << 8 | address.device << 3 | address.function);
        if (it != functions_.end())
            readConfig(it->second, buffer);
        return buffer.size();
    }

private:
    // O_NONBLOCK and the regular-file check keep a planted FIFO or device node from stalling
    // the probe. -1 when the file cannot be used.
    int openConfig(const FunctionFile& file) const
    {
        const std::filesystem::path path = root_ / file.folder / "config";
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return -1;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            errno = ENODEV;
            return -1;
        }
        return fd;
    }

    // Whatever the file yields goes over the all-ones background. Non-root users get only the
    // first 64 bytes from the kernel; the rest stays 0xFF.
    void readConfig(FunctionFile& file, std::span<std::uint8_t> buffer) const
    {
        if (!file.opened) {
            file.fd = openConfig(file);
            file.opened = file.fd >= 0 || errno != EMFILE; // out of descriptors: try again next time
        }
        if (file.fd < 0)
            return;
        std::size_t done = 0;
        while (done < buffer.size()) {
            ssize_t n =
                ::pread(file.fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
    }

    std::filesystem::path root_;
    std::map<unsigned, FunctionFile> functions_; // key: bus << 8 | device << 3 | function
    std::array<bool, 256> busExists_{};
};

} // namespace

std::unique_ptr<PciSpace> openSysfsPciSpace(const std::filesystem::path& root)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(root, ec);
    if (ec)
        return nullptr;
    std::map<unsigned, FunctionFile> functions;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        auto parsed = parseName(name);
        if (parsed && parsed->domain == 0)
            functions.emplace(parsed->bus << 8 | parsed->device << 3 | parsed->function,
                              FunctionFile{std::move(name)});
    }
    if (ec)
        return nullptr;
    return std::make_unique<SysfsPciSpace>(root, std::move(functions));
}

std::filesystem::path defaultPciRoot()
{
    const char* root = std::getenv("OSTREL_PCI_ROOT");
    return root && *root ? std::filesystem::path(root) : std::filesystem::path("/sys/bus/pci/devices");
}

} // namespace iovex

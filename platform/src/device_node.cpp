/*
 * Names, writes and reads the small JSON files that describe published devices: an instance id, a
 * socket file name and a list of interfaces. A file is called by its index, and its socket by the
 * index plus a publication name. Reading opens the file defensively, limits its size and hands the
 * text to the parser, which accepts a node whole or not at all.
 */
#include "platform/device_node.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/unique_fd.h"

namespace platform {

std::filesystem::path devicesFolder(const std::filesystem::path& runtimeDir)
{
    return runtimeDir / "devices";
}

std::string deviceNodeFileName(std::size_t index)
{
    return std::to_string(index) + ".json";
}

std::string deviceSocketFileName(std::size_t index, std::string_view publication)
{
    return std::to_string(index) + "-" + std::string(publication) + ".sock";
}

std::string newPublicationName()
{
    std::random_device source;
    // Two 32-bit draws fill 64 bits, printed as 16 hex digits; the buffer's 17th byte holds the
    // terminator.
    std::uint64_t value = (std::uint64_t(source()) << 32) | source();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::optional<std::size_t> deviceNodeIndex(std::string_view fileName)
{
    constexpr std::string_view suffix = ".json";
    if (fileName.size() <= suffix.size() || !fileName.ends_with(suffix))
        return std::nullopt;
    std::string_view digits = fileName.substr(0, fileName.size() - suffix.size());
    // Nine digits always fit the index. Refusing leading zeros leaves one name for each index:
    // "0.json" is 0, but "07.json" is no node file.
    if (digits.size() > 9 || (digits.size() > 1 && digits.front() == '0'))
        return std::nullopt;
    std::size_t index = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // from_chars stops at the first character that is no digit, so "1a.json" is caught by the end
    // check.
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return index;
}

std::string formatDeviceNode(const DeviceNode& node)
{
    nlohmann::json interfaces = nlohmann::json::array();
    for (const auto& iface : node.interfaces)
        interfaces.push_back(
            {{"class", iface.classGuid.toString()}, {"reference", iface.reference}, {"path", iface.path}});
    nlohmann::json doc = {
        {"instanceId", node.instanceId}, {"socket", node.socket}, {"interfaces", interfaces}};
    // The strings must be valid UTF-8, or dump throws.
    return doc.dump(2) + "\n";
}

std::optional<DeviceNode> parseDeviceNode(std::string_view text)
{
    if (text.size() > kMaxNodeFileSize)
        return std::nullopt;
    // With exceptions turned off, malformed text comes back as a discarded value.
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    auto text_of = [](const nlohmann::json& object, const char* key) -> std::optional<std::string> {
        auto it = object.find(key);
        if (it == object.end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    DeviceNode node;
    auto instance = text_of(doc, "instanceId");
    auto socket = text_of(doc, "socket");
    auto interfaces = doc.find("interfaces");
    if (!instance || !socket || interfaces == doc.end() || !interfaces->is_array())
        return std::nullopt;
    // The socket must stay inside the devices folder.
    if (socket->empty() || socket->find('/') != std::string::npos || *socket == "." || *socket == "..")
        return std::nullopt;
    node.instanceId = *instance;
    node.socket = *socket;
    for (const auto& entry : *interfaces) {
        // One bad entry rejects the whole node, while an empty interface list is accepted.
        if (!entry.is_object())
            return std::nullopt;
        auto classText = text_of(entry, "class");
        auto reference = text_of(entry, "reference");
        auto path = text_of(entry, "path");
        std::optional<Guid> classGuid = classText ? Guid::parse(*classText) : std::nullopt;
        if (!classGuid || !reference || !path)
            return std::nullopt;
        node.interfaces.push_back({*classGuid, *reference, *path});
    }
    return node;
}

bool sameInterfacePath(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // Folds only A to Z, whatever the locale; other bytes must match exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

std::optional<DeviceNode> readDeviceNodeFile(const std::filesystem::path& file)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOFOLLOW refuses a
    // symbolic link as the last part of the path. The type is then checked on the open descriptor,
    // so the file checked is the file read.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // One byte more than the limit, so that an oversized file reaches the parser too long and is
    // refused, not cut to a size that might pass.
    std::string text(kMaxNodeFileSize + 1, '\0');
    std::size_t have = 0;
    while (have < text.size()) {
        ssize_t n = ::read(fd.get(), text.data() + have, text.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // A read may return less than asked for, so the loop goes on until end of file or a full
        // buffer.
        have += static_cast<std::size_t>(n);
    }
    text.resize(have);
    return parseDeviceNode(text);
}

} // namespace platform

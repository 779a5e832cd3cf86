#include "applet_library.h"

#include <QPixmap>
#include <dlfcn.h>

namespace cplhost {

std::unique_ptr<AppletLibrary> AppletLibrary::load(const std::string& path, std::string& error)
{
    // RTLD_NODELETE: an applet built on Qt leaves registrations behind in the Qt libraries the
    // host shares with it (accessibility factories, metatypes); unmapping its code would leave
    // them pointing nowhere. Unloading still runs the library's destructors' counterpart: the
    // applet has been told CPL_EXIT and its handle is released.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* why = ::dlerror();
        error = why ? why : "cannot load";
        return nullptr;
    }
    void* symbol = ::dlsym(handle, cpl::kEntryName);
    if (!symbol) {
        error = std::string("no entry point ") + cpl::kEntryName;
        ::dlclose(handle);
        return nullptr;
    }
    return std::unique_ptr<AppletLibrary>(new AppletLibrary(handle, reinterpret_cast<cpl::Entry>(symbol)));
}

AppletLibrary::~AppletLibrary()
{
    ::dlclose(handle_);
}

std::int32_t AppletLibrary::send(std::uint32_t message, std::intptr_t param1, std::intptr_t param2)
{
    return entry_(0, message, param1, param2);
}

std::optional<QByteArray> AppletLibrary::resource(cpl::ResourceKind kind, std::int32_t id)
{
    // Room for a usual text, or for a usual icon: an applet may draw its icon on request, and a
    // first buffer too small for it would have it drawn twice.
    QByteArray bytes(kind == cpl::ResourceKind::Icon ? 16 * 1024 : 256, Qt::Uninitialized);
    // Twice at most: a first answer that does not fit says how large the resource is.
    for (int attempt = 0; attempt < 2; ++attempt) {
        cpl::ResourceRequest request{kind, id, reinterpret_cast<unsigned char*>(bytes.data()),
                                     static_cast<std::size_t>(bytes.size()), 0};
        if (send(cpl::CPL_LOADRESOURCE, 0, reinterpret_cast<std::intptr_t>(&request)) == 1 &&
            request.size <= request.capacity) {
            bytes.truncate(static_cast<qsizetype>(request.size));
            return bytes;
        }
        constexpr std::size_t kLargest = 16u << 20;
        if (request.size <= static_cast<std::size_t>(bytes.size()) || request.size > kLargest)
            return std::nullopt;
        bytes.resize(static_cast<qsizetype>(request.size));
    }
    return std::nullopt;
}

std::optional<QString> AppletLibrary::string(std::int32_t id)
{
    auto bytes = resource(cpl::ResourceKind::String, id);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

QIcon AppletLibrary::icon(std::int32_t id)
{
    auto bytes = resource(cpl::ResourceKind::Icon, id);
    QPixmap pixmap;
    if (!bytes || !pixmap.loadFromData(*bytes, "PNG"))
        return {};
    return QIcon(pixmap);
}

} // namespace cplhost

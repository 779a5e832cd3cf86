#pragma once
// One loaded applet library: its CPlApplet entry and the resources it hands out by id.
// UI thread only.

#include <QIcon>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "cpl/cpl.h"

namespace cplhost {

class AppletLibrary {
public:
    // Loads the library and finds its entry. nullptr with `error` set when either fails.
    static std::unique_ptr<AppletLibrary> load(const std::string& path, std::string& error);
    // Unloads the library (see the .cpp for why its code stays mapped).
    ~AppletLibrary();
    AppletLibrary(const AppletLibrary&) = delete;
    AppletLibrary& operator=(const AppletLibrary&) = delete;

    std::int32_t send(std::uint32_t message, std::intptr_t param1 = 0, std::intptr_t param2 = 0);

    // The applet's text or icon with that id; nullopt / a null icon when it has none.
    std::optional<QString> string(std::int32_t id);
    QIcon icon(std::int32_t id);

private:
    AppletLibrary(void* handle, cpl::Entry entry) : handle_(handle), entry_(entry) {}
    std::optional<QByteArray> resource(cpl::ResourceKind kind, std::int32_t id);

    void* handle_;
    cpl::Entry entry_;
};

} // namespace cplhost

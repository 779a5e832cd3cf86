#include "alsa_library.h"

#include <dlfcn.h>

namespace platform::alsa {
namespace {

const Library* load()
{
    // The soname the headers were written for; RTLD_LOCAL, as nothing else is to find its names
    // through this load.
    void* handle = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    static Library functions;
    bool complete = true;
#define OSTREL_ALSA_RESOLVE(name)                                                                            \
    functions.name = reinterpret_cast<decltype(functions.name)>(::dlsym(handle, "snd_" #name));              \
    complete = complete && functions.name;
    OSTREL_ALSA_FUNCTIONS(OSTREL_ALSA_RESOLVE)
#undef OSTREL_ALSA_RESOLVE
    return complete ? &functions : nullptr;
}

} // namespace

const Library* library()
{
    static const Library* const loaded = load();
    return loaded;
}

} // namespace platform::alsa

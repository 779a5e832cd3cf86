// The sanitizer settings every test program starts with, compiled into each one (not read from
// the environment CTest gives, so they hold however a test is started).
//
// GStreamer's tests need whole allocation stacks: GLib leaves its first quark table allocated on
// purpose, made by its library constructor, and only a whole stack shows the dynamic loader's
// `_dl_init` that the suppressions in tests/lsan.supp name. Whole stacks slow every allocation, so
// only the programs built with OSTREL_FULL_LEAK_STACKS ask for them, for themselves and for the
// programs they start (a test that runs the player runs GStreamer in a child).
#if defined(__SANITIZE_ADDRESS__)

#include <cstdlib>
#include <string>

#ifndef OSTREL_FULL_LEAK_STACKS
#define OSTREL_FULL_LEAK_STACKS 0
#endif

extern "C" const char* __asan_default_options()
{
    return OSTREL_FULL_LEAK_STACKS ? "detect_leaks=1:fast_unwind_on_malloc=0" : "detect_leaks=1";
}

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" OSTREL_LSAN_SUPPRESSIONS;
}

namespace {

// Children read their settings from the environment: hand the same ones down.
struct ChildSanitizerSettings {
    ChildSanitizerSettings()
    {
        ::setenv("LSAN_OPTIONS", "suppressions=" OSTREL_LSAN_SUPPRESSIONS, 0);
        if (!OSTREL_FULL_LEAK_STACKS)
            return;
        const char* current = std::getenv("ASAN_OPTIONS");
        std::string options = current && *current ? std::string(current) + ":" : std::string();
        options += "fast_unwind_on_malloc=0";
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    }
} const childSanitizerSettings;

} // namespace

#endif

#pragma once
// libasound, loaded the first time a program asks for sound rather than when it starts: most
// starts (the control panel's sheet, the player's window) never touch the sound card, and loading
// the library and its relocations costs about a millisecond of every start otherwise.
//
// library() loads it once (thread-safe) and returns its functions, or null when libasound is not
// installed or lacks one of them; callers then act as when no sound device opens. The library
// stays loaded for the rest of the process. A program that links libasound itself (the ALSA
// plugin, which libasound loads) gets the same copy.

#include <alsa/asoundlib.h>

namespace platform::alsa {

// Every function of libasound this program calls, by its name without "snd_".
#define OSTREL_ALSA_FUNCTIONS(X)                                                                             \
    X(config_search)                                                                                         \
    X(config_unref)                                                                                          \
    X(config_update_ref)                                                                                     \
    X(lib_error_set_handler)                                                                                 \
    X(pcm_avail_update)                                                                                      \
    X(pcm_close)                                                                                             \
    X(pcm_delay)                                                                                             \
    X(pcm_drop)                                                                                              \
    X(pcm_get_chmap)                                                                                         \
    X(pcm_get_params)                                                                                        \
    X(pcm_hw_params_can_pause)                                                                               \
    X(pcm_hw_params_current)                                                                                 \
    X(pcm_hw_params_free)                                                                                    \
    X(pcm_hw_params_malloc)                                                                                  \
    X(pcm_open)                                                                                              \
    X(pcm_pause)                                                                                             \
    X(pcm_prepare)                                                                                           \
    X(pcm_readi)                                                                                             \
    X(pcm_recover)                                                                                           \
    X(pcm_set_params)                                                                                        \
    X(pcm_start)                                                                                             \
    X(pcm_state)                                                                                             \
    X(pcm_wait)                                                                                              \
    X(pcm_writei)

struct Library {
#define OSTREL_ALSA_POINTER(name) decltype(&::snd_##name) name = nullptr;
    OSTREL_ALSA_FUNCTIONS(OSTREL_ALSA_POINTER)
#undef OSTREL_ALSA_POINTER
};

const Library* library();

// The library, for code that runs only once library() has returned it: a device is open.
inline const Library& loaded()
{
    return *library();
}

} // namespace platform::alsa

#pragma once
// The control-panel applet protocol, shared by the host (cplhost) and the applets (zelmora.cpl).
//
// An applet is a shared library whose one exported symbol is CPlApplet, with C linkage. The host
// calls it on its UI thread with one of the messages below and two parameters whose meaning the
// message fixes; the message numbers are the classic ones, so an applet's answers read the same
// as they always did:
//
//   CPL_INIT        -             -            nonzero: loaded; 0: the applet refuses to load
//   CPL_GETCOUNT    -             -            number of applets in the library
//   CPL_INQUIRE     applet index  CplInfo*     fills the record with resource ids; returns 0
//   CPL_SELECT      applet index  lData        0
//   CPL_DBLCLK      applet index  lData        runs the applet (modally) and returns 0 after it
//   CPL_STOP        applet index  lData        0; once per applet before CPL_EXIT
//   CPL_EXIT        -             -            0; the host unloads the library afterwards
//   CPL_NEWINQUIRE  applet index  NewCplInfo*  0 when it filled the record, nonzero otherwise
//   CPL_STARTWPARMS applet index  const char*  start with parameters
//
// Shared libraries on this system carry no resource section, so the host asks the applet for the
// texts and icon that CPL_INQUIRE names by id, with one more message of its own:
//
//   CPL_LOADRESOURCE  -           ResourceRequest*  1 when copied; 0 when unknown or too small
//
// An applet that does not know it answers 0 like any unknown message, and the host shows ids.

#include <cstddef>
#include <cstdint>

namespace cpl {

// The host's window, as a number the applet only passes along (0: the host has none).
using WindowHandle = std::uintptr_t;

inline constexpr std::uint32_t CPL_INIT = 1;
inline constexpr std::uint32_t CPL_GETCOUNT = 2;
inline constexpr std::uint32_t CPL_INQUIRE = 3;
inline constexpr std::uint32_t CPL_SELECT = 4;
inline constexpr std::uint32_t CPL_DBLCLK = 5;
inline constexpr std::uint32_t CPL_STOP = 6;
inline constexpr std::uint32_t CPL_EXIT = 7;
inline constexpr std::uint32_t CPL_NEWINQUIRE = 8;
inline constexpr std::uint32_t CPL_STARTWPARMS = 9;
inline constexpr std::uint32_t CPL_LOADRESOURCE = 0x1000;

// What CPL_INQUIRE fills in: resource ids of the applet's icon, name and description, and a
// value of the applet's own that the host hands back with CPL_SELECT, CPL_DBLCLK and CPL_STOP.
struct CplInfo {
    std::int32_t idIcon = 0;
    std::int32_t idName = 0;
    std::int32_t idInfo = 0;
    std::intptr_t lData = 0;
};

// What CPL_NEWINQUIRE fills in: the texts themselves (UTF-8, zero-terminated).
struct NewCplInfo {
    std::uint32_t dwSize = sizeof(NewCplInfo);
    std::uint32_t dwFlags = 0;
    std::uint32_t dwHelpContext = 0;
    std::intptr_t lData = 0;
    std::uintptr_t hIcon = 0;
    char szName[32] = {};
    char szInfo[64] = {};
    char szHelpFile[128] = {};
};

enum class ResourceKind : std::uint32_t {
    String = 6, // UTF-8 text without a terminator
    Icon = 14,  // a PNG image
};

// A request for one resource. The applet copies it into buffer when capacity suffices and sets
// size to its length either way, so a host whose buffer was too small asks again.
struct ResourceRequest {
    ResourceKind kind = ResourceKind::String;
    std::int32_t id = 0;
    unsigned char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0;
};

using Entry = std::int32_t (*)(WindowHandle window, std::uint32_t message, std::intptr_t param1,
                               std::intptr_t param2);

inline constexpr const char* kEntryName = "CPlApplet";

} // namespace cpl

// The applet's entry point; an applet defines it once with CPL_EXPORT in front.
#define CPL_EXPORT extern "C" __attribute__((visibility("default")))

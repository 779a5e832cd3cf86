#pragma once
// Presence of the DirectX runtime components, and the DirectX version probe built on it.
//
// The probe asks, step by step, whether a component can be loaded or created; on Linux these
// components are Wine's builtin libraries when Wine is installed. DirectXComponents records the
// outcome of each step the probe takes, so that every backend (and every test) answers the probe
// the same way. Backends:
//   - Wine: looks for ddraw.dll, dinput.dll, dmusic.dll and d3d8.dll in Wine's library folders.
//   - configured: OSTREL_DIRECTX names the components, for tests and demonstrations.
// makeDirectXPresence() picks the configured one when OSTREL_DIRECTX is set, else Wine's.
// Nothing here throws; queries read the file system or the environment and do not block for long.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::directx {

// One flag per step of the probe that can fail, in the probe's order.
struct DirectXComponents {
    bool ddrawLibrary = false;     // DDRAW.DLL loads and exports DirectDrawCreate
    bool ddrawObject = false;      // a DirectDraw object of the default device can be created
    bool ddraw2 = false;           // it offers IDirectDraw2
    bool dinputLibrary = false;    // DINPUT.DLL loads
    bool dinputCreate = false;     // it exports DirectInputCreateA
    bool cooperativeLevel = false; // the normal cooperative level can be set without a window
    bool primarySurface = false;   // a primary surface can be created
    bool surface3 = false;         // the surface offers IDirectDrawSurface3
    bool surface4 = false;         // the surface offers IDirectDrawSurface4
    bool directMusic = false;      // the DirectMusic object can be created
    bool ddraw7 = false;           // DirectDrawCreateEx exists and makes an IDirectDraw7 object
    bool d3d8 = false;             // D3D8.DLL loads

    friend bool operator==(const DirectXComponents&, const DirectXComponents&) = default;
};

// The source of DirectXComponents.
class DirectXPresence {
public:
    virtual ~DirectXPresence() = default;
    // What is installed now. Reads the file system or configuration on every call.
    virtual DirectXComponents components() const = 0;
};

// Wine's builtin libraries. `folders` are glob(7) patterns of folders to search, in order; the
// default list (wineLibraryFolders()) covers distribution packages and /opt installs.
class WineDirectXPresence final : public DirectXPresence {
public:
    explicit WineDirectXPresence(std::vector<std::string> folders = wineLibraryFolders());
    DirectXComponents components() const override;
    static std::vector<std::string> wineLibraryFolders();

private:
    std::vector<std::string> folders_;
};

// Components named by a list such as "ddraw,ddraw2,dinput,surface3,surface4,dmusic,ddraw7,d3d8"
// (see parseComponentList).
class ConfiguredDirectXPresence final : public DirectXPresence {
public:
    explicit ConfiguredDirectXPresence(DirectXComponents components) : components_(components) {}
    DirectXComponents components() const override { return components_; }

private:
    DirectXComponents components_;
};

// Parses a comma-separated list of names, applied left to right:
//   "none" (nothing), "all" (everything),
//   "ddraw"  (DirectDraw that works: library, object, cooperative level, primary surface),
//   "ddraw2", "dinput" (library with DirectInputCreateA), "surface3", "surface4", "dmusic",
//   "ddraw7", "d3d8",
//   the single steps "ddraw-library", "ddraw-object", "cooplevel", "primary", "dinput-library",
//   "dinput-create",
//   and any name prefixed with '-' to take it away again ("all,-d3d8").
// Spaces around names are ignored; an unknown name makes the whole list invalid (nullopt).
std::optional<DirectXComponents> parseComponentList(std::string_view list);

// OSTREL_DIRECTX set (even to an invalid list, which then means nothing installed): the configured
// backend; otherwise Wine's.
std::unique_ptr<DirectXPresence> makeDirectXPresence();

// The DirectX version probe: runs the steps in order, stops at the first missing one, writes the
// trace lines of the failing steps to the debugger output (platform/debug.h) and returns
// 0, 0x100, 0x200, 0x300, 0x500, 0x600, 0x601, 0x700 or 0x800.
std::uint32_t directXVersionCode(const DirectXComponents& components);

// "Not installed", "DirectX 1", ..., "DirectX 8 or better"; nullopt for a code the probe never
// returns.
std::optional<std::string_view> directXVersionText(std::uint32_t code);

} // namespace platform::directx

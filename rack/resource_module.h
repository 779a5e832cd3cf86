#pragma once
// The module the rack player takes its worded resources from: a loaded language pack, or the
// program itself when no pack was found. Copies share the loaded module, which is unloaded when
// the last copy goes: the menu and dialog tables handed out live in the module's memory, so keep
// a copy while using them (bitmaps and strings are copied out). UI thread only.

#include <QImage>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "res/resource_pack.h"

namespace tumbel {

// Resource ids.
inline constexpr int IDB_SKIN = 132;
inline constexpr int IDR_ENVIRONMENT_MENU = 108;
inline constexpr int IDR_SKIN_MENU = 145;
inline constexpr int IDD_ATTRIBUTE = 140;
inline constexpr int IDS_FIRST_BUTTON_TIP = 61204; // + (button id - 1000)
inline constexpr int IDS_VOLUME_TIP = 61230;
inline constexpr int IDS_KEY_TIP = 61231;
inline constexpr int IDS_SCROLL_TIP = 61232;
inline constexpr int IDS_SEEK_TIP = 61233;

// Pixels compiled into the program or a pack (0xAARRGGBB, row by row from the top) as an image of
// `format` (RGB32 or ARGB32), without copying them: they must outlive the image and its shallow
// copies. Null when there are not exactly width x height of them.
QImage embeddedImage(std::span<const std::uint32_t> pixels, int width, int height, QImage::Format format);

class ResourceModule {
public:
    // The program's own resources.
    static ResourceModule program();

    // Loads the language pack `fileName` (e.g. "tumbel0407.so"): from `programDir` first, then by
    // the system's library search. nullopt when neither loads, the module has no
    // tumbel_resource_pack or its version differs. The first module found decides: one that is no
    // usable pack is not passed over for another of the same name further down the search.
    // `fileName` must be a bare name; one with a folder in it is refused.
    static std::optional<ResourceModule> load(const std::string& fileName,
                                              const std::filesystem::path& programDir);

    bool isProgram() const;
    std::string fileName() const; // empty for the program

    // Bitmap `id` decoded; a null image when the module has none.
    QImage bitmap(int id) const;
    // String `id`; empty when the module has none.
    QString string(int id) const;
    // Menu `id`; empty when the module has none.
    std::span<const ui::MenuItemTemplate> menu(int id) const;
    // Dialog `id`; nullptr when the module has none.
    const ui::DialogTemplate* dialog(int id) const;

private:
    struct Loaded;
    ResourceModule(std::shared_ptr<const Loaded> loaded, const res::ResourcePack* pack);
    std::shared_ptr<const Loaded> loaded_; // null for the program
    const res::ResourcePack* pack_ = nullptr;
};

} // namespace tumbel

#include "resource_module.h"

#include <dlfcn.h>

#include "res/program_resources.h"
#include "skin_layout.h"
#include "ui/string_table.h"

namespace tumbel {

struct ResourceModule::Loaded {
    Loaded(void* h, std::string name) : handle(h), fileName(std::move(name)) {}
    ~Loaded() { ::dlclose(handle); }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    void* handle;
    std::string fileName;
    // The decoded skin, kept since every drawing pass asks for it. UI thread only.
    mutable std::optional<QImage> skin;
};

namespace {

const res::ResourcePack* packOf(void* handle)
{
    using Entry = const res::ResourcePack* (*)();
    void* symbol = ::dlsym(handle, kTumbelResourcePackSymbol);
    if (!symbol)
        return nullptr;
    const res::ResourcePack* pack = reinterpret_cast<Entry>(symbol)();
    if (!pack || pack->version != res::kResourcePackVersion)
        return nullptr;
    return pack;
}

} // namespace

QImage embeddedImage(std::span<const std::uint32_t> pixels, int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height))
        return {};
    return QImage(reinterpret_cast<const uchar*>(pixels.data()), width, height, width * 4, format);
}

ResourceModule::ResourceModule(std::shared_ptr<const Loaded> loaded, const res::ResourcePack* pack)
    : loaded_(std::move(loaded)), pack_(pack)
{
}

ResourceModule ResourceModule::program()
{
    return ResourceModule(nullptr, &res::programPack());
}

std::optional<ResourceModule> ResourceModule::load(const std::string& fileName,
                                                   const std::filesystem::path& programDir)
{
    // A bare file name only: anything with a folder in it would load a library from elsewhere.
    if (fileName.empty() || fileName.find('/') != std::string::npos)
        return std::nullopt;
    void* handle = nullptr;
    if (!programDir.empty())
        handle = ::dlopen((programDir / fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::nullopt;
    // The first module found by name is the one asked for; one that is no pack of this version
    // is refused rather than passed over for another of the same name further down the search.
    auto loaded = std::make_shared<const Loaded>(handle, fileName);
    const res::ResourcePack* pack = packOf(handle);
    if (!pack)
        return std::nullopt;
    return ResourceModule(std::move(loaded), pack);
}

bool ResourceModule::isProgram() const
{
    return !loaded_;
}

std::string ResourceModule::fileName() const
{
    return loaded_ ? loaded_->fileName : std::string();
}

QImage ResourceModule::bitmap(int id) const
{
    if (id != IDB_SKIN)
        return {};
    if (!loaded_) {
        static const QImage programSkin =
            embeddedImage(pack_->skinPixels, layout::kSkinWidth, layout::kSkinHeight, QImage::Format_RGB32);
        return programSkin;
    }
    // Copied out: the image outlives neither the module nor its pixels otherwise.
    if (!loaded_->skin)
        loaded_->skin =
            embeddedImage(pack_->skinPixels, layout::kSkinWidth, layout::kSkinHeight, QImage::Format_RGB32)
                .copy();
    return *loaded_->skin;
}

QString ResourceModule::string(int id) const
{
    return ui::loadString(pack_->strings, id);
}

std::span<const ui::MenuItemTemplate> ResourceModule::menu(int id) const
{
    switch (id) {
    case IDR_ENVIRONMENT_MENU:
        return pack_->environmentMenu;
    case IDR_SKIN_MENU:
        return pack_->skinMenu;
    default:
        return {};
    }
}

const ui::DialogTemplate* ResourceModule::dialog(int id) const
{
    return id == IDD_ATTRIBUTE ? pack_->attributeDialog : nullptr;
}

} // namespace tumbel

#include "ui/font_list_preload.h"

#include <QFontDatabase>
#include <QStringList>
#include <system_error>

namespace ui {

FontListPreload::FontListPreload()
{
    try {
        thread_ = std::thread([] { QFontDatabase::families(); });
    } catch (const std::system_error&) {
        // No thread to be had: the UI thread loads the list when it first needs it, as ever.
    }
}

FontListPreload::~FontListPreload()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace ui

#include "ui/property_page.h"

namespace ui {

PropertyPage::PropertyPage(const DialogTemplate& dialog, IconSource icons)
    : template_(dialog), icons_(std::move(icons))
{
}

PropertyPage::~PropertyPage()
{
    delete window_.data();
}

void PropertyPage::createWindow(QWidget& parent)
{
    auto* window = new QWidget(&parent);
    buildDialog(*window, template_, icons_);
    // A page fills its tab and has no title bar: the template's caption is only its default
    // tab title, which the sheet replaces.
    window->setAccessibleName(window->windowTitle());
    window->move(0, 0);
    window->show();
    window_ = window;
}

} // namespace ui

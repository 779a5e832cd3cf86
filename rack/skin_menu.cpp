// The skin menu: the base skin or one of the bitmap files in the skins' folder (the program's
// folder, or the installed skins; rack/main.cpp).

#include <QDir>
#include <QMenu>
#include <memory>

#include "button_ids.h"
#include "skin_button.h"
#include "skin_layout.h"
#include "ui/menu_builder.h"
#include "vorlane_view.h"

namespace tumbel {
namespace {

constexpr int kBaseSkinCommand = menu::kBaseSkin;
constexpr int kFirstSkinFileCommand = menu::kFirstSkinFile;
constexpr int kMaxSkinFiles = menu::kLastSkinFile - menu::kFirstSkinFile + 1;

} // namespace

QStringList CVorlaneView::skinFiles() const
{
    // Sorted by name, so the menu and the command that follows it count the same files in the
    // same order; the pattern matches without regard to case, as file searches on the original
    // platform did. An unknown folder (the program could not tell where it is) lists none: an
    // empty name would mean whatever folder is current.
    if (services_.programDir.empty())
        return {};
    const QDir folder(QString::fromStdString(services_.programDir.string()));
    const QFileInfoList found =
        folder.entryInfoList({QStringLiteral("*.bmp")}, QDir::Files | QDir::Readable, QDir::Name);
    QStringList files;
    for (const QFileInfo& info : found) {
        if (files.size() == kMaxSkinFiles)
            break;
        files.append(info.absoluteFilePath());
    }
    return files;
}

void CVorlaneView::ShowSkinMenu()
{
    const QStringList files = skinFiles();
    // The first popup of the menu resource: "Base Skin" and a separator, in the pack's language.
    // A pack without it leaves the files alone in the menu.
    std::unique_ptr<QMenu> loaded = ui::buildMenu(resources_.menu(IDR_SKIN_MENU), this);
    QMenu* menu = ui::firstPopup(*loaded);
    if (!menu)
        menu = loaded.get();
    int matched = -1;
    for (int k = 0; k < files.size(); ++k) {
        ui::appendMenuItem(*menu, kFirstSkinFileCommand + k, QFileInfo(files[k]).completeBaseName());
        if (files[k] == skin_.skinFile())
            matched = k;
    }
    // The radio mark by position: the matching file after the two fixed items, "Base Skin" for
    // the base skin, none for a chosen file that is no longer there.
    int marked = -1;
    if (!skin_.skinFile().isEmpty() && matched >= 0)
        marked = matched + 2;
    else if (skin_.skinFile().isEmpty())
        marked = 0;
    ui::checkRadioItem(*menu, marked);

    // A choice made in the menu arrives as an ordinary command.
    skinMenu_ = menu;
    ui::popupMenu(std::move(loaded), *menu, mapToGlobal(layout::kSkinMenuAt), this,
                  [this](int id) { OnCommand(id); });
}

void CVorlaneView::BaseSkinCommand()
{
    skin_.setSkinFile(QString());
    skinChanged();
}

void CVorlaneView::SkinFileCommand(int index)
{
    const QStringList files = skinFiles();
    if (index < 0 || index >= files.size())
        return; // the file went away between the menu and the command
    skin_.setSkinFile(files[index]);
    skinChanged();
}

void CVorlaneView::skinChanged()
{
    // The whole panel is drawn anew from the new skin; the dynamic parts follow on the next tick.
    display_.drawStatic(skin_.image());
    update(0, 0, layout::kPanelWidth, layout::kPanelHeight);
    for (CSkinButton* b : buttons_)
        b->update();
}

} // namespace tumbel

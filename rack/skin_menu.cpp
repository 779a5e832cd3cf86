// The skin menu: the base skin or one of the bitmap files in the skins' folder (the program's
// folder, or the installed skins; rack/main.cpp).

#include <QActionGroup>
#include <QDir>
#include <QMenu>

#include "skin_button.h"
#include "skin_layout.h"
#include "vorlane_view.h"

namespace tumbel {
namespace {

constexpr int kBaseSkinCommand = 32771;
constexpr int kFirstSkinFileCommand = 64000;
constexpr int kMaxSkinFiles = 1000;

} // namespace

QStringList CVorlaneView::SkinFiles() const
{
    // Sorted by name, so the menu and the command that follows it count the same files in the
    // same order; the pattern matches without regard to case, as file searches on the original
    // platform did.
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
    const QStringList files = SkinFiles();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);

    // The first popup of the menu resource: "Base Skin" and a separator, in the pack's language.
    QList<QAction*> items;
    int depth = 0;
    for (const ui::MenuItemTemplate& item : resources_.menu(IDR_SKIN_MENU)) {
        if (item.flags & ui::menu_flag::Popup) {
            ++depth;
            continue;
        }
        if (item.flags & ui::menu_flag::EndPopup) {
            if (--depth == 0)
                break;
            continue;
        }
        if (item.flags & ui::menu_flag::Separator) {
            items.append(menu->addSeparator());
            continue;
        }
        QAction* action =
            menu->addAction(QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size())));
        action->setData(item.id);
        items.append(action);
    }
    int matched = -1;
    for (int k = 0; k < files.size(); ++k) {
        QAction* action = menu->addAction(QFileInfo(files[k]).completeBaseName());
        action->setData(kFirstSkinFileCommand + k);
        items.append(action);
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
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->isSeparator())
            continue;
        items[i]->setCheckable(true);
        items[i]->setActionGroup(group);
        items[i]->setChecked(i == marked);
    }
    connect(menu, &QMenu::triggered, this, [this](QAction* action) { OnCommand(action->data().toInt()); });
    skinMenu_ = menu;
    menu->popup(mapToGlobal(layout::kSkinMenuAt));
}

void CVorlaneView::BaseSkinCommand()
{
    skin_.setSkinFile(QString());
    skinChanged();
}

void CVorlaneView::SkinFileCommand(int index)
{
    const QStringList files = SkinFiles();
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

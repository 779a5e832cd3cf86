// Pictures of the Sound Effect page and the Properties Editor as users see them: each is drawn
// at its template's size, and saved as PNG when OSTREL_SCREENSHOT_DIR names a folder.
#include <QPixmap>
#include <QTreeWidget>
#include <cstdlib>

#include "res/sound_effect_resources.h"
#include "sfx_fixture.h"
#include "ui/dialog_builder.h"

using namespace sfxtest;

namespace {

void save(const QPixmap& picture, const char* name)
{
    if (const char* dir = std::getenv("OSTREL_SCREENSHOT_DIR")) {
        EXPECT_TRUE(picture.save(QString::fromUtf8(dir) + "/" + name, "PNG"));
    }
}

class Screenshots : public SoundEffectFixture {};

TEST_F(Screenshots, PageAndEditor)
{
    startLink();
    link.SetEaxEnable(1);
    link.SetEnvironment(7);
    link.SetPitchShift(2);
    link.SetAgcEnable(1);
    openPage();
    // As the applet's sheet shows itself: OK only.
    sheet->button(ui::PropertySheet::kCancelId)->hide();
    sheet->button(ui::PropertySheet::kApplyId)->hide();
    QCoreApplication::processEvents();
    const QPixmap sheetPicture = sheet->grab();
    EXPECT_FALSE(sheetPicture.isNull());
    const QPixmap pagePicture = page->window()->grab();
    const ui::DialogUnits units(ui::templateFont(page->dialogTemplate()));
    EXPECT_EQ(pagePicture.width(), units.toPixelsX(275));
    save(sheetPicture, "zelmora-sound-effect.png");

    withEditor([&](zelmora::CPropEditDlg&, QDialog& d) {
        auto* list = ui::control<QTreeWidget>(d, 1005);
        list->setCurrentItem(list->topLevelItem(2));
        QCoreApplication::processEvents();
        const QPixmap editorPicture = d.grab();
        const ui::DialogUnits editorUnits(ui::templateFont(zelmora::res::kPropEditTemplate));
        EXPECT_EQ(editorPicture.width(), editorUnits.toPixelsX(177));
        save(editorPicture, "zelmora-properties-editor.png");
    });
}

} // namespace

// The Speaker Configuration page's jack pictures (at their own size where the template puts
// them) and wrapped captions, and the three pages (Equalizer, Speaker Configuration, SPDIF-In)
// as the user sees them in the sheet. With OSTREL_SCREENSHOT_DIR set the pictures of the pages
// are also saved there (docs/screenshots holds them).
#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QTest>

#include "button_caption.h"
#include "device_pages_fixture.h"
#include "res/bitmaps.h"

using applettest::defaultMachineWith;
using devicepages::SheetOnMachine;

namespace {

void save(const QPixmap& picture, const char* name)
{
    const QByteArray folder = qgetenv("OSTREL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + "/" + name, "PNG")) << name;
}

TEST(DevicePagesScreenshot, JackPicturesShowAtTheirOwnSize)
{
    const struct {
        int id;
        QSize size;
    } bitmaps[] = {{130, {150, 50}}, {132, {30, 30}}, {133, {30, 30}}, {134, {30, 30}}};
    for (const auto& b : bitmaps)
        EXPECT_EQ(zelmora::res::loadBitmap(b.id).size(), b.size) << b.id;
    EXPECT_TRUE(zelmora::res::loadBitmap(131).isNull());

    SheetOnMachine s(applettest::machinePath("default"));
    auto& page = s.show(s.sheet->m_spkCfgPage);
    QList<QSize> shown;
    for (QLabel* label : page.window()->findChildren<QLabel*>())
        if (!label->pixmap().isNull())
            shown << label->pixmap().size();
    EXPECT_EQ(shown, QList<QSize>({{150, 50}, {30, 30}, {30, 30}, {30, 30}}));
}

TEST(DevicePagesScreenshot, MultiLineCaptionsFitTheirButtons)
{
    SheetOnMachine s(defaultMachineWith([](nlohmann::json& d) {
        for (auto& source : d["mixer"]["destinations"][0]["sources"])
            if (source["shortName"] == "Center")
                source["controls"][0]["value"] = 1; // the longest caption
    }));
    auto& page = s.show(s.sheet->m_spkCfgPage);
    for (int id : {1000, 1001, 1002, 1044, 1030, 1031}) {
        auto* button = page.control<QAbstractButton>(id);
        const QFontMetrics metrics(button->font());
        for (const QString& line : button->text().split('\n'))
            EXPECT_LT(metrics.horizontalAdvance(line), button->width()) << id << " " << line.toStdString();
        EXPECT_EQ(button->accessibleName(), zelmora::unwrappedCaption(*button));
    }
    EXPECT_EQ(zelmora::unwrappedCaption(*page.control<QAbstractButton>(1031)),
              "Center/Subwoofer Speaker Out");
    EXPECT_EQ(page.control<QAbstractButton>(1031)->text(), "Center/Subwoofer\nSpeaker Out");
}

TEST(DevicePagesScreenshot, ThePagesDraw)
{
    // An equalizer in use and an input locked, so that the pictures show the pages at work.
    SheetOnMachine s(defaultMachineWith([](nlohmann::json& d) {
        d["driver"]["eqEnableMask"] = 0x3FF;
        d["driver"]["eqGains"] = {600, 400, 200, 0, -200, -300, -100, 200, 500, 800};
        d["driver"]["spdifStatus"] = 0x42000002;
        for (auto& source : d["mixer"]["destinations"][0]["sources"])
            if (source["shortName"] == "Surround")
                source["controls"][0]["value"] = 1;
    }));
    s.sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.sheet.get()));

    const struct {
        ui::PropertyPage* page;
        const char* file;
    } pages[] = {
        {&s.sheet->m_equalizerPage, "zelmora-equalizer.png"},
        {&s.sheet->m_spkCfgPage, "zelmora-speaker-configuration.png"},
        {&s.sheet->m_spdifInPage, "zelmora-spdif-in.png"},
    };
    for (const auto& p : pages) {
        s.sheet->setActivePage(s.sheet->indexOf(*p.page));
        const QPixmap picture = s.sheet->grab();
        ASSERT_FALSE(picture.isNull()) << p.file;
        // More than a blank page: the page's own window drew something other than its background.
        const QImage image = p.page->window()->grab().toImage();
        const QRgb background = image.pixel(0, 0);
        int differing = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                differing += image.pixel(x, y) != background;
        EXPECT_GT(differing, 200) << p.file;
        save(picture, p.file);
    }
}

} // namespace

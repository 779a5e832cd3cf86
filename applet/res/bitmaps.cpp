/*
 * Decodes the applet's embedded PNGs and puts them on the labels of a page built from a dialog
 * template. An Icon entry's text gives the bitmap id and its template rectangle, turned into
 * pixels, finds the label to fill. The page must still have the geometry the builder gave it,
 * since labels are matched by exact rectangle.
 */
#include "bitmaps.h"

#include <QLabel>
#include <QPixmap>
#include <charconv>

#include "res/bitmap_data.h"
#include "ui/dialog_builder.h"

namespace zelmora::res {

QImage loadBitmap(int id)
{
    const std::span<const std::uint8_t> png = bitmapPng(id);
    if (png.empty())
        return {};
    return QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
}

void showTemplateBitmaps(QWidget& page, const ui::DialogTemplate& dialog)
{
    // Static controls share one object name, so each picture is found by the place the builder
    // gave it.
    const ui::DialogUnits units(ui::templateFont(dialog));
    const QList<QLabel*> labels = page.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    for (const ui::ControlTemplate& c : dialog.controls) {
        if (c.kind != ui::ControlKind::Icon)
            continue;
        int id = 0;
        // The whole text must be a number: "130" gives 130, while "130x" or an empty text is
        // skipped.
        const auto [end, ec] = std::from_chars(c.text.data(), c.text.data() + c.text.size(), id);
        if (ec != std::errc() || end != c.text.data() + c.text.size())
            continue;
        const QImage image = loadBitmap(id);
        if (image.isNull())
            continue;
        const QRect place = units.toPixels(c.x, c.y, c.w, c.h);
        for (QLabel* label : labels) {
            if (label->geometry() != place)
                continue;
            label->setPixmap(QPixmap::fromImage(image));
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // The size now comes from the image's pixels, not from the template: bitmap 130 makes
            // its label 150 x 50 pixels whatever the font's units give.
            label->setGeometry(QRect(place.topLeft(), image.size()));
            break;
        }
    }
}

} // namespace zelmora::res

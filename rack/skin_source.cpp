#include "skin_source.h"

#include <QImageReader>
#include <system_error>

#include "skin_layout.h"

namespace tumbel {
namespace {

bool hasSkinLayout(const QImage& image)
{
    return image.width() == layout::kSkinWidth && image.height() == layout::kSkinHeight;
}

// One pixel format for every skin, so drawing never converts on the fly.
QImage normalised(QImage image) { return image.convertToFormat(QImage::Format_RGB32); }

} // namespace

SkinSource::SkinSource(std::function<QImage()> baseSkin) : loadBase_(std::move(baseSkin)) {}

const QImage& SkinSource::base()
{
    if (!baseLoaded_) {
        baseLoaded_ = true;
        QImage image = loadBase_ ? loadBase_() : QImage();
        if (hasSkinLayout(image)) {
            base_ = normalised(std::move(image));
        } else {
            base_ = QImage(layout::kSkinWidth, layout::kSkinHeight, QImage::Format_RGB32);
            base_.fill(Qt::black);
        }
    }
    return base_;
}

const QImage& SkinSource::image()
{
    if (skinFile_.isEmpty())
        return base();

    const std::filesystem::path path(skinFile_.toStdString());
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    const auto time = ec ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, ec);
    if (ec)
        return base();
    if (skinFile_ == cachedPath_ && static_cast<qint64>(size) == cachedSize_ && time == cachedTime_)
        return cached_.isNull() ? base() : cached_;

    cachedPath_ = skinFile_;
    cachedSize_ = static_cast<qint64>(size);
    cachedTime_ = time;
    QImageReader reader(skinFile_);
    // A bitmap of the skin's size is 468 KB; anything claiming more is not one of ours.
    reader.setAllocationLimit(16);
    QImage image = reader.read();
    cached_ = hasSkinLayout(image) ? normalised(std::move(image)) : QImage();
    return cached_.isNull() ? base() : cached_;
}

} // namespace tumbel

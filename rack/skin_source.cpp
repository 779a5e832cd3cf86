#include "skin_source.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <string>
#include <system_error>

#include "platform/outside_file.h"
#include "skin_layout.h"

namespace tumbel {
namespace {

constexpr std::size_t kMaxSkinFileBytes = 8 * 1024 * 1024;

bool hasSkinLayout(const QImage& image)
{
    return image.width() == layout::kSkinWidth && image.height() == layout::kSkinHeight;
}

// One pixel format for every skin, so drawing never converts on the fly.
QImage normalised(QImage image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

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
    // A bitmap of the skin's size is 468 KB; anything much larger is not one of ours. Only a
    // regular file is read, so a FIFO swapped in after the look above cannot stall the drawing.
    std::string bytes;
    QImage image;
    if (!platform::readRegularFile(path, kMaxSkinFileBytes, bytes)) {
        QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        reader.setAllocationLimit(16);
        image = reader.read();
    }
    cached_ = hasSkinLayout(image) ? normalised(std::move(image)) : QImage();
    return cached_.isNull() ? base() : cached_;
}

} // namespace tumbel

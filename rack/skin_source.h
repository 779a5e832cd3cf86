#pragma once
// The skin image every drawing pass starts from: the user's bitmap file when one is chosen,
// otherwise the base skin of the resource module.
//
// The choice (the file's path, empty for the base skin) may change at any moment and shows at
// the next drawing. Decoding a bitmap for every pass would cost more than the pass itself, so the
// decoded image is kept and decoded again only when the path, the file's size or its modification
// time changes. A file that cannot be read as a 300 x 520 image is never drawn: that pass uses the
// base skin, so a broken or half-written file shows the base skin rather than garbage.

#include <QImage>
#include <QString>
#include <filesystem>
#include <functional>

namespace tumbel {

class SkinSource {
public:
    // `baseSkin` gives the base image (bitmap 132 of the resource module), asked once.
    explicit SkinSource(std::function<QImage()> baseSkin);

    const QString& skinFile() const { return skinFile_; }
    void setSkinFile(const QString& path) { skinFile_ = path; }

    // The image to draw from now; always 300 x 520 (a blank one if even the base is unusable).
    const QImage& image();

private:
    const QImage& base();

    std::function<QImage()> loadBase_;
    QImage base_;
    bool baseLoaded_ = false;
    QString skinFile_;
    // The last decoded user file and what identified it.
    QString cachedPath_;
    qint64 cachedSize_ = -1;
    std::filesystem::file_time_type cachedTime_{};
    QImage cached_;
};

} // namespace tumbel

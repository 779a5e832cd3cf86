// What the tags of a file tell the desktop: the real tumbel program on GStreamer, on a private
// session bus, given files that a GStreamer pipeline of the test has just encoded and tagged.

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include "encoded_media.h"

namespace {

using namespace racktest;

class TumbelTags : public TumbelOnGstreamer {
protected:
    // The current entry's metadata, once the player answers with `file` current.
    QString metadataOf(const std::filesystem::path& file)
    {
        const QString url = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString();
        EXPECT_TRUE(propertyShows(QStringLiteral("Metadata"), url)) << tumbel_.readAll().toStdString();
        return title();
    }

    // Starts the player on `file` tagged with `tags` and checks what MPRIS says of it.
    void expectTagged(const std::filesystem::path& file, const Tags& tags)
    {
        startAnswering({QString::fromStdString(file.string())});
        const QString m = metadataOf(file);
        EXPECT_TRUE(m.contains(QStringLiteral("'xesam:title': <'%1'>").arg(QLatin1String(tags.title))))
            << m.toStdString();
        QStringList artists;
        for (const char* a : tags.artists)
            artists.append(QStringLiteral("'%1'").arg(QLatin1String(a)));
        EXPECT_TRUE(
            m.contains(QStringLiteral("'xesam:artist': <[%1]>").arg(artists.join(QStringLiteral(", ")))))
            << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("'xesam:album': <'%1'>").arg(QLatin1String(tags.album))))
            << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("'xesam:trackNumber': <%1>").arg(tags.track)))
            << m.toStdString();
        // The embedded picture, written out where a desktop can read it.
        const QRegularExpressionMatch art =
            QRegularExpression(QStringLiteral("'mpris:artUrl': <'([^']*)'>")).match(m);
        ASSERT_TRUE(art.hasMatch()) << m.toStdString();
        QFile cover(QUrl(art.captured(1)).toLocalFile());
        ASSERT_TRUE(cover.open(QIODevice::ReadOnly)) << art.captured(1).toStdString();
        EXPECT_EQ(cover.readAll(), tags.cover);
        EXPECT_EQ(quit(), 0);
    }
};

TEST_F(TumbelTags, AnOggFileTellsItsTitleArtistsAlbumTrackAndCover)
{
    const Tags tags{"Night Drive", {"Ana", "Bo"}, "Roads", 3, coverPicture(Qt::red)};
    const auto file = testsupport::sandbox().base / "night.ogg";
    ASSERT_TRUE(makeFile(file, kOgg, tags));
    expectTagged(file, tags);
}

TEST_F(TumbelTags, AnMp3FileTellsItsTitleArtistsAlbumTrackAndCover)
{
    if (!hasElements({"lamemp3enc", "id3v2mux"}))
        GTEST_SKIP() << "GStreamer's MP3 encoder or ID3v2 muxer is missing";
    // The encoder writes no tags: the muxer is the one that takes them.
    const Tags tags{"Dawn", {"Cy"}, "Early", 11, coverPicture(Qt::blue)};
    const auto file = testsupport::sandbox().base / "dawn.mp3";
    ASSERT_TRUE(makeFile(file, "lamemp3enc ! id3v2mux name=tagger", tags));
    expectTagged(file, tags);
}

TEST_F(TumbelTags, WithoutTagsTheFileNameStandsAndACoverBesideIsUsed)
{
    const auto folder = testsupport::sandbox().base / "album";
    std::filesystem::create_directories(folder);
    const auto file = folder / "plain.ogg";
    ASSERT_TRUE(makeFile(file, kOgg, {}));
    startAnswering({QString::fromStdString(file.string())});
    QString m = metadataOf(file);
    EXPECT_TRUE(m.contains(QStringLiteral("'xesam:title': <'plain.ogg'>"))) << m.toStdString();
    for (const char* key : {"xesam:artist", "xesam:album", "xesam:trackNumber", "mpris:artUrl"})
        EXPECT_FALSE(m.contains(QLatin1String(key))) << key << " in " << m.toStdString();
    ASSERT_EQ(quit(), 0);

    // A cover.png in the file's folder is the entry's picture.
    QFile beside(QString::fromStdString((folder / "cover.png").string()));
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.write(coverPicture(Qt::green));
    beside.close();
    startAnswering({QString::fromStdString(file.string())});
    m = metadataOf(file);
    EXPECT_TRUE(m.contains(
        QStringLiteral("'mpris:artUrl': <'%1'>").arg(QUrl::fromLocalFile(beside.fileName()).toString())))
        << m.toStdString();
    EXPECT_EQ(quit(), 0);
}

} // namespace

// Files and folders dropped on the panel: what joins the list, in which order and where.

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <fstream>

#include "rack_fixture.h"
#include "skin_layout.h"

using namespace racktest;
namespace fs = std::filesystem;
namespace layout = tumbel::layout;

namespace {

fs::path touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    return file;
}

QList<QUrl> urlsOf(const std::vector<fs::path>& files)
{
    QList<QUrl> urls;
    for (const fs::path& f : files)
        urls.append(QUrl::fromLocalFile(QString::fromStdString(f.string())));
    return urls;
}

// Drags `urls` over the panel and lets go at `at`; whether the panel took the drop.
bool drop(tumbel::CVorlaneView& view, const QList<QUrl>& urls, QPoint at)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &dropped);
    return dropped.isAccepted();
}

std::vector<std::string> listed(const tumbel::CVorlaneView& view)
{
    std::vector<std::string> paths;
    for (const tumbel::PlaylistEntry& e : view.playback().entries())
        paths.push_back(e.path);
    return paths;
}

// The middle of list row `row` (counted from the top row shown).
QPoint onRow(int row)
{
    return {layout::kListArea.left() + 10, layout::kListArea.top() + row * layout::kListRowHeight + 5};
}

} // namespace

TEST(PanelDrop, FilesAndFoldersJoinBeforeTheRowUnderThePointer)
{
    RackOnMachine rack;
    rack.probe.length = 30; // every file the probe is given plays
    tumbel::CVorlaneView& view = rack.start();
    tumbel::Playback& p = view.playback();
    p.append({"/music/x.wav", 10});
    p.append({"/music/y.wav", 20});
    p.cue(1);

    const fs::path base = testsupport::sandbox().base;
    const fs::path a = touch(base / "a.wav");
    const fs::path b = touch(base / "b.txt"); // a file dropped by itself joins whatever its name
    const fs::path album = base / "album";
    touch(album / "02.ogg");
    touch(album / "01.wav");
    touch(album / "notes.txt");
    touch(album / "sub" / "03.mp3");
    touch(album / "sub" / "cover.jpg");
    // A link back up the tree would loop; a link to a file counts as the file.
    fs::create_directory_symlink(album, album / "sub" / "again");
    fs::create_symlink(a, album / "sub" / "04.wav");

    ASSERT_TRUE(drop(view, urlsOf({a, b, album}), onRow(1)));
    const std::vector<std::string> expected = {
        "/music/x.wav",
        a.string(),
        b.string(),
        (album / "01.wav").string(),
        (album / "02.ogg").string(),
        (album / "sub" / "03.mp3").string(),
        (album / "sub" / "04.wav").string(),
        "/music/y.wav",
    };
    EXPECT_EQ(listed(view), expected);
    EXPECT_EQ(p.current(), 7) << "the entry that was current stays current";

    // Elsewhere on the panel the drop joins the end; below the last row, too.
    ASSERT_TRUE(drop(view, urlsOf({album / "01.wav"}), QPoint(5, 5)));
    EXPECT_EQ(listed(view).back(), (album / "01.wav").string());
    p.clear();
    ASSERT_TRUE(drop(view, urlsOf({a}), onRow(3)));
    EXPECT_EQ(listed(view), std::vector<std::string>{a.string()});
}

TEST(PanelDrop, WhatCannotBeOpenedIsRefused)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    EXPECT_FALSE(drop(view, {QUrl(QStringLiteral("ftp://example.org/x.wav"))}, onRow(0)));
    // A file the probe cannot play is left out, as Add leaves it out.
    rack.probe.length = 0;
    EXPECT_TRUE(drop(view, urlsOf({touch(testsupport::sandbox().base / "bad.wav")}), onRow(0)));
    EXPECT_TRUE(view.playback().entries().empty());
}

// The whole chain as a user runs it: nubrexd on the default machine, the stand-in tray companion
// brantel-stub, and cplhost opening zelmora.cpl headless with screenshots of every page.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QProcess>
#include <csignal>
#include <fstream>
#include <set>

#include "sandbox.h"

namespace {

// Three programs run side by side and are checked through what they leave behind: the companion's
// printed lines and the host's saved images. The driver must be up first, then the companion must
// have printed "ready", and only then is cplhost started, because its opening message would
// otherwise find nobody listening. The companion ends by itself after two messages, which is how
// the test knows that both arrived.
const QString kBin = OSTREL_BIN_DIR;

struct Driver {
    Driver()
    {
        // execute blocks until the command exits, so started means that the launching process
        // returned 0 while the driver itself runs on.
        started = QProcess::execute(kBin + "/nubrexd",
                                    {"--machine", QString(OSTREL_SOURCE_DIR) + "/sim/machines/default.json",
                                     "--daemon"}) == 0;
    }
    ~Driver()
    {
        std::ifstream pidFile(testsupport::sandbox().runtime / "nubrexd.pid");
        // A zero or negative pid would make kill signal a whole process group, so such a value is
        // skipped, as is a missing file.
        if (pid_t pid = 0; pidFile >> pid && pid > 0)
            ::kill(pid, SIGTERM);
    }
    bool started = false;
};

// Distinct colours in an image: a page drawn with text has many (anti-aliased glyphs).
std::size_t colours(const QImage& image)
{
    std::set<QRgb> seen;
    // Every second pixel in both directions, about a quarter of the image, is enough for the
    // count.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            seen.insert(image.pixel(x, y));
    return seen.size();
}

TEST(ZelmoraEndToEndTest, CompanionHearsTheSheetOpenAndCloseAndEveryPageIsSaved)
{
    ASSERT_FALSE(QFontDatabase::families().isEmpty()) << "fonts-dejavu-core is needed for real text";
    Driver driver;
    ASSERT_TRUE(driver.started);

    QProcess companion;
    companion.start(kBin + "/brantel-stub", {"--count", "2"});
    ASSERT_TRUE(companion.waitForReadyRead(10000));
    ASSERT_EQ(companion.readLine().trimmed(), "ready");

    const QString shots = QString::fromStdString((testsupport::sandbox().base / "pages").string());
    QProcess host;
    host.start(kBin + "/cplhost", {"--screenshot", shots, QString(OSTREL_BIN_DIR) + "/../lib/zelmora.cpl"});
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();

    ASSERT_TRUE(companion.waitForFinished(10000)) << "two messages expected";
    const QStringList lines =
        QString::fromUtf8(companion.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines[0].startsWith("0x406 wparam=0x")) << lines[0].toStdString();
    // The prefix check above also accepts 0, so the form of the closing message is ruled out here.
    EXPECT_NE(lines[0], "0x406 wparam=0x0 lparam=0") << "the sheet's window, not 0";
    EXPECT_TRUE(lines[0].endsWith(" lparam=0"));
    EXPECT_EQ(lines[1], "0x406 wparam=0x0 lparam=0");

    const char* pages[] = {"01-Sound Effect.png", "02-Equalizer.png", "03-Speaker Configuration.png",
                           "04-Speaker Test.png", "05-SPDIF-In.png",  "06-General.png"};
    for (const char* page : pages) {
        const QImage image(shots + "/" + page);
        ASSERT_FALSE(image.isNull()) << page;
        EXPECT_GT(colours(image), 20u) << page << ": text should be drawn anti-aliased";
    }
}

} // namespace

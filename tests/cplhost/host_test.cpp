// The host against a probe applet, as a separate process: the messages it sends and in which
// order, what it prints, how it treats a refusal or a bad library, and the screenshots.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../../cplhost/src/sheet_capture.h"
#include "sandbox.h"

namespace {

// The tests run cplhost as a child process and compare what comes back with exact expectations.
// runHost points the probe at a log in the sandbox, waits for the host to end and gathers exit
// code, both output streams and the logged messages into one HostRun. The expected message lists
// are put together by join from kStart and kStop, with the open message between them when an
// applet was opened. Only the screenshotName test needs no process and calls the function
// directly.
struct HostRun {
    int exitCode = -1;
    QString out;
    QString err;
    std::vector<std::string> messages; // "<message> <param1> <param2>"
};

// `env` holds NAME (set to 1) or NAME=VALUE.
HostRun runHost(const QStringList& args, const QStringList& env = {})
{
    const QString log = QString::fromStdString((testsupport::sandbox().base / "messages.log").string());
    // The probe appends to its log, so lines of an earlier run would otherwise come first. When
    // the applet is never called, no file appears and messages stays empty.
    QFile::remove(log);
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CPLHOST_PROBE_LOG", log);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    for (const QString& e : env) {
        // Only the first '=' separates, so a value may itself contain one.
        const auto split = e.indexOf('=');
        if (split < 0)
            environment.insert(e, "1");
        else
            environment.insert(e.left(split), e.mid(split + 1));
    }
    host.setProcessEnvironment(environment);
    host.start(QString(OSTREL_BIN_DIR) + "/cplhost", args);
    EXPECT_TRUE(host.waitForFinished(60000));
    HostRun run;
    // A crash is kept as -1, which no case expects, so it cannot pass for one of the codes 0, 1 or
    // 2.
    run.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    run.out = QString::fromLocal8Bit(host.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(host.readAllStandardError());
    std::ifstream in(log.toStdString());
    for (std::string line; std::getline(in, line);)
        run.messages.push_back(line);
    return run;
}

using Lines = std::vector<std::string>;
// CPL_INIT, CPL_GETCOUNT, then one CPL_INQUIRE for each of the two applets the probe counts.
const Lines kStart = {"1 0 0", "2 0 0", "3 0 record", "3 1 record"};
// CPL_STOP for each applet carries the number the probe put in its record, 100 or 200, and
// CPL_EXIT comes last, once.
const Lines kStop = {"6 0 100", "6 1 200", "7 0 0"};

Lines join(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(CplHostTest, ListPrintsNamesAndDescriptionsFromTheAppletsResources)
{
    const HostRun run = runHost({"--list", PROBE_APPLET});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("0\tProbe One\tFirst probe applet")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QString(300, 'x'))) << "a long text is asked for again, whole";
    EXPECT_EQ(lines[1], "1\tProbe Two\tSecond probe applet");
    // No line starts with 5, so listing opens nothing. The repeated request for the long text
    // leaves no trace here because the probe does not log CPL_LOADRESOURCE.
    EXPECT_EQ(run.messages, join({kStart, kStop}));
}

TEST(CplHostTest, OpensTheChosenAppletAndSavesEveryPage)
{
    const QString dir = QString::fromStdString((testsupport::sandbox().base / "shots").string());
    const HostRun run = runHost({"--applet", "1", "--screenshot", dir, PROBE_APPLET});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Applet 1 is the second one: its CPL_DBLCLK (5) carries index 1 and the 200 from its record.
    EXPECT_EQ(run.messages, join({kStart, {"5 1 200"}, kStop}));
    for (const char* name : {"01-One.png", "02-Two-Three.png"}) {
        QImage image(dir + "/" + name);
        EXPECT_FALSE(image.isNull()) << name;
        EXPECT_GE(image.width(), 200) << name;
        EXPECT_TRUE(run.out.contains(name)) << "the host says what it wrote";
    }
}

// Start-up timing ends at the first complete paint: the time the host reports comes after the
// applet's pages (children of the window, painted after the window itself) were painted.
TEST(CplHostTest, CloseWhenPaintedReportsATimeAfterTheWholeWindowWasPainted)
{
    const QString paints = QString::fromStdString((testsupport::sandbox().base / "paints.log").string());
    QFile::remove(paints);
    const HostRun run = runHost({"--close-when-painted", PROBE_APPLET}, {"CPLHOST_PROBE_PAINTS=" + paints});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.messages, join({kStart, {"5 0 100"}, kStop}));
    long long reported = 0;
    ASSERT_EQ(std::sscanf(run.out.toStdString().c_str(), "painted at %lld ns", &reported), 1)
        << run.out.toStdString();
    std::ifstream in(paints.toStdString());
    std::vector<long long> stamps;
    for (long long stamp; in >> stamp;)
        stamps.push_back(stamp);
    // With no stamps the loop below would pass without checking anything.
    ASSERT_FALSE(stamps.empty()) << "the page was never painted";
    // The stamps are steady-clock nanoseconds, so the comparison needs the host to report on the
    // same clock.
    for (long long stamp : stamps)
        EXPECT_LE(stamp, reported) << "a page was painted after the reported end of the first paint";
}

TEST(CplHostTest, RefusalsAndBadArgumentsStopEarly)
{
    struct Case {
        QStringList args;
        QStringList env;
        int exitCode;
        const char* stderrText;
        Lines messages;
    };
    const QString notALibrary = QString(OSTREL_SOURCE_DIR) + "/README.md";
    // Code 2 goes with a wrong command line, 1 with a failure while doing what was asked. The
    // message lists show how far each run came: "x" is rejected before the library is called,
    // applet 2 only after the inquiries and so between kStart and kStop, and a refused CPL_INIT is
    // followed by nothing, not even CPL_EXIT.
    const Case cases[] = {
        {{"--list", PROBE_APPLET}, {"CPLHOST_PROBE_REFUSE"}, 1, "driver is not running", {"1 0 0"}},
        {{"--applet", "2", PROBE_APPLET}, {}, 2, "there is no applet 2", join({kStart, kStop})},
        {{"--applet", "x", PROBE_APPLET}, {}, 2, "--applet takes a number", {}},
        {{notALibrary}, {}, 1, "README.md", {}},
        {{"--screenshot", "/proc/no/such/dir", PROBE_APPLET},
         {},
         1,
         "cannot create",
         join({kStart, {"5 0 100"}, kStop})},
        {{"--screenshot", "/tmp", PROBE_APPLET},
         {"CPLHOST_PROBE_NO_WINDOW"},
         1,
         "showed no window",
         join({kStart, {"5 0 100"}, kStop})},
        {{"--close-when-painted", PROBE_APPLET},
         {"CPLHOST_PROBE_NO_WINDOW"},
         1,
         "showed no window",
         join({kStart, {"5 0 100"}, kStop})},
        {{}, {}, 2, "exactly one applet library", {}},
    };
    for (const Case& c : cases) {
        const HostRun run = runHost(c.args, c.env);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.stderrText)) << run.err.toStdString();
        EXPECT_EQ(run.messages, c.messages) << c.args.join(' ').toStdString();
    }
}

// A user who starts the control panel from the desktop sees no standard error: a refusal is
// explained in a message box (saved here as the host's screenshot), naming the way to start the
// driver when none runs.
TEST(CplHostTest, ARefusalIsExplainedInAMessageBox)
{
    struct Case {
        bool driverPublished;
        QString says;
    };
    const Case cases[] = {
        {false, "The Ostrel AC97 driver is not running. Start it with: systemctl --user start nubrexd"},
        {true, QString(PROBE_APPLET) + ": the applet refused to load"},
    };
    const auto devices = testsupport::sandbox().runtime / "devices";
    for (const Case& c : cases) {
        std::filesystem::create_directories(devices);
        // The empty folder stands for no driver; a 0.json in it makes the host take the driver as
        // running, so the same refusal is blamed on the applet.
        if (c.driverPublished)
            std::ofstream(devices / "0.json") << "{}";
        const QString dir = QString::fromStdString((testsupport::sandbox().base / "refusal").string());
        const HostRun run = runHost({"--screenshot", dir, PROBE_APPLET}, {"CPLHOST_PROBE_REFUSE"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("cplhost: " + c.says + "\n")) << run.err.toStdString();
        EXPECT_EQ(run.out, dir + "/01-Control Panel.png\n") << "the box was shown and saved";
        EXPECT_FALSE(QImage(dir + "/01-Control Panel.png").isNull());
        // Clears the published device so that later runs start without a driver.
        std::filesystem::remove_all(devices);
    }
}

TEST(ScreenshotNameTest, NumbersFromOneAndKeepsTheTitleInOneFolder)
{
    // The index counts from 0 and the name from 1 with two digits: 0 gives 01, 11 gives 12. Both
    // kinds of slash become dashes.
    EXPECT_EQ(cplhost::screenshotName(0, "Sound Effect"), "01-Sound Effect.png");
    EXPECT_EQ(cplhost::screenshotName(11, "a/b\\c"), "12-a-b-c.png");
}

} // namespace

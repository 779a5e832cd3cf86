// The scripted services answer in order and record what was asked; the real launcher starts
// programs without a shell; the descriptor glue calls back on the UI thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <unistd.h>

#include "ui/fd_notifier.h"
#include "ui/scripted_services.h"

namespace {

TEST(ScriptedServicesTest, AnswerFromTheScriptThenWithTheEscapeAnswer)
{
    ui::ScriptedServices scripted;
    // Taken before the scripts are filled, and the later answers still count, so s has to reach
    // the live objects and not a copy of their scripts.
    ui::Services s = scripted.services();
    // Two answers for three calls: the second is a scripted cancel, the third runs past the end of
    // the script.
    scripted.files.answers = {QString("/tmp/a.pla"), std::nullopt};
    scripted.messages.answers = {ui::MessageAnswer::Yes};
    scripted.launcher.answers = {false};

    ui::FileDialogRequest save{
        ui::FileDialogRequest::Mode::Save, "Save", "", "list", "Playlists (*.pla)", "pla"};
    EXPECT_EQ(s.files.choose(nullptr, save), QString("/tmp/a.pla"));
    EXPECT_EQ(s.files.choose(nullptr, save), std::nullopt);
    EXPECT_EQ(s.files.choose(nullptr, save), std::nullopt) << "an empty script cancels";
    ASSERT_EQ(scripted.files.requests.size(), 3u);
    EXPECT_EQ(scripted.files.requests[0].defaultSuffix, "pla");

    const ui::MessageRequest question{"Sure?", "Q", ui::MessageIcon::Question, ui::MessageButtons::YesNo};
    EXPECT_EQ(s.messages.ask(nullptr, question), ui::MessageAnswer::Yes);
    // With the script used up, the answer follows the buttons offered: No for a yes/no question,
    // Ok for a message that has only that button.
    EXPECT_EQ(s.messages.ask(nullptr, question), ui::MessageAnswer::No);
    const ui::MessageRequest error{"Invalid Sampling Rate!", "ERROR", ui::MessageIcon::Error,
                                   ui::MessageButtons::Ok};
    EXPECT_EQ(s.messages.ask(nullptr, error), ui::MessageAnswer::Ok);
    ASSERT_EQ(scripted.messages.requests.size(), 3u);
    EXPECT_EQ(scripted.messages.requests[2].caption, "ERROR");

    EXPECT_FALSE(s.launcher.start("sndvol32.exe /recording"));
    // A launcher with no answers left reports success, unlike the file dialogs, which then cancel.
    EXPECT_TRUE(s.launcher.start("other"));
    EXPECT_EQ(scripted.launcher.commandLines, (std::vector<QString>{"sndvol32.exe /recording", "other"}));
}

TEST(ScriptedServicesTest, ManyChoicesKeepTheirOrderAndTheirOwnScript)
{
    ui::ScriptedServices scripted;
    ui::Services s = scripted.services();
    scripted.files.answers = {QString("/tmp/single.wav")};
    scripted.files.manyAnswers = {QStringList{"/b.wav", "/a.wav"}, QStringList{}, std::nullopt};

    ui::FileDialogRequest open;
    open.mode = ui::FileDialogRequest::Mode::OpenMany;
    EXPECT_EQ(s.files.chooseMany(nullptr, open), (QStringList{"/b.wav", "/a.wav"}));
    // The empty list uses up its place in the script but reaches the caller as no value, so a
    // caller never gets a list without files from it.
    EXPECT_EQ(s.files.chooseMany(nullptr, open), std::nullopt) << "an empty selection cancels";
    EXPECT_EQ(s.files.chooseMany(nullptr, open), std::nullopt);
    EXPECT_EQ(s.files.chooseMany(nullptr, open), std::nullopt) << "an empty script cancels";
    EXPECT_EQ(s.files.choose(nullptr, open), QString("/tmp/single.wav"))
        << "the single-choice script is untouched";
    // Four calls of chooseMany and one of choose: both kinds record into the same list, in call
    // order.
    ASSERT_EQ(scripted.files.requests.size(), 5u);
    EXPECT_EQ(scripted.files.requests[0].mode, ui::FileDialogRequest::Mode::OpenMany);
}

TEST(CommandLineTest, SplitsWithoutAShell)
{
    struct Case {
        const char* line;
        QStringList parts;
    };
    // Quotes hold a word together and are dropped, a run of spaces separates only once, and
    // characters special to a shell stay plain text. A line of spaces gives no parts at all.
    const Case cases[] = {
        {"sndvol32.exe /recording", {"sndvol32.exe", "/recording"}},
        {R"("/opt/my tools/mixer" -r  "a b")", {"/opt/my tools/mixer", "-r", "a b"}},
        {"echo $HOME; rm -rf x | y", {"echo", "$HOME;", "rm", "-rf", "x", "|", "y"}},
        {"   ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::splitCommandLine(c.line), c.parts) << c.line;
}

TEST(QtServicesTest, LauncherStartsProgramsAndReportsMissingOnes)
{
    ui::QtServices qt;
    EXPECT_TRUE(qt.services().launcher.start("/bin/true --ignored"));
    EXPECT_FALSE(qt.services().launcher.start("/nonexistent/program-that-is-not-there"));
    EXPECT_FALSE(qt.services().launcher.start(""));
}

TEST(FdNotifierTest, ReadableDescriptorCallsBackOnTheUiThread)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    int calls = 0;
    {
        ui::FdNotifier notifier(fds[0], [&] {
            char buffer[16];
            // Adds up the bytes read, not the number of calls, so "abc" brings it to 3. Reading
            // also empties the pipe, so the descriptor does not stay readable.
            calls += static_cast<int>(::read(fds[0], buffer, sizeof buffer));
        });
        EXPECT_TRUE(notifier.watching());
        ASSERT_EQ(::write(fds[1], "abc", 3), 3);
        // Each turn sleeps until some event arrives. The limit of 100 bounds wake-ups by unrelated
        // events; it is not a time limit.
        for (int i = 0; i < 100 && calls == 0; ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_EQ(calls, 3);
    }
    // Gone with the notifier: nothing calls back any more.
    ASSERT_EQ(::write(fds[1], "d", 1), 1);
    // Does not wait for events this time, as none is expected and waiting could block for good.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 3);
    ::close(fds[0]);
    ::close(fds[1]);

    // A negative descriptor gives a notifier that watches nothing.
    ui::FdNotifier none(-1, [] {});
    EXPECT_FALSE(none.watching());
}

} // namespace

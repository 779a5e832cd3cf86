#pragma once
// The player with simulated media players on the fixture's virtual clock: files are small media
// descriptions written into the sandbox, and time passes only when the test says so.

#include <chrono>
#include <fstream>

#include "button_ids.h"
#include "pointer_mapping.h"
#include "rack_fixture.h"
#include "skin_layout.h"

namespace racktest {

struct PlayingRack {
    PlayingRack()
        : player(platform::createSimMediaPlayer(rack.clock)),
          probe(platform::createSimMediaPlayer(rack.clock))
    {
        std::filesystem::create_directories(folder());
    }
    ~PlayingRack() { rack.app.reset(); }

    tumbel::CVorlaneView& start()
    {
        rack.app = std::make_unique<tumbel::CVorlaneApp>(rack.servicesWith(*player, *probe));
        rack.app->InitInstance();
        return rack.app->view();
    }

    static std::filesystem::path folder() { return testsupport::sandbox().base / "media"; }

    // A simulated media file of `seconds`; a width gives it a picture.
    static std::string media(const std::string& name, double seconds, int width = 0)
    {
        const std::filesystem::path path = folder() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "{\"simulatedMedia\": {\"seconds\": " << seconds
                            << (width ? ", \"width\": " + std::to_string(width) + ", \"height\": 60" : "")
                            << "}}";
        return path.string();
    }

    // Lets `seconds` pass and delivers the player's events, as the event loop would.
    void run(double seconds)
    {
        rack.clock.advance(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
        player->dispatchEvents();
        rack.cd->dispatchNotices();
    }

    tumbel::CVorlaneView& view() { return rack.view(); }
    tumbel::RackState& state() { return rack.view().state(); }
    tumbel::Playback& playback() { return rack.view().playback(); }
    void command(int id) { rack.view().OnCommand(id); }
    void answer(const std::string& path)
    {
        rack.scripted.files.answers.push_back(QString::fromStdString(path));
    }
    void cancel() { rack.scripted.files.answers.push_back(std::nullopt); }
    void cancelMany() { rack.scripted.files.manyAnswers.push_back(std::nullopt); }

    // Opens the files of `paths` as the playlist, through the Add dialog, with nothing playing.
    void list(const std::vector<std::string>& paths)
    {
        QStringList names;
        for (const std::string& p : paths)
            names << QString::fromStdString(p);
        rack.scripted.files.manyAnswers.push_back(names);
        command(tumbel::button::kAddFiles);
    }

    // The pointer on the panel, as the user moves it.
    void press(QPoint p) { QTest::mousePress(&view(), Qt::LeftButton, Qt::NoModifier, p); }
    void drag(QPoint p)
    {
        QMouseEvent move(QEvent::MouseMove, p, view().mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&view(), &move);
    }
    void release(QPoint p) { QTest::mouseRelease(&view(), Qt::LeftButton, Qt::NoModifier, p); }
    void doubleClickRow(int row)
    {
        const QRect list = tumbel::layout::kRegions[tumbel::layout::List];
        for (int y = list.top(); y <= list.bottom(); ++y) {
            if (tumbel::mapping::listRowAt(y, playback().top()) == row) {
                QTest::mouseDClick(&view(), Qt::LeftButton, Qt::NoModifier, QPoint(list.left() + 10, y));
                return;
            }
        }
        ADD_FAILURE() << "row " << row << " is not visible";
    }

    RackOnMachine rack;
    std::unique_ptr<platform::MediaPlayer> player;
    std::unique_ptr<platform::MediaPlayer> probe;
};

// The seek bar's pixel for a fraction of the length, and the middle of the thumb there.
inline int seekX(double fraction)
{
    return tumbel::layout::kSeekStart + static_cast<int>(fraction * tumbel::layout::kSeekSpan);
}
inline QPoint thumbAt(double position, double length)
{
    return tumbel::mapping::seekThumb(tumbel::mapping::seekOffset(position, length)).center();
}

} // namespace racktest

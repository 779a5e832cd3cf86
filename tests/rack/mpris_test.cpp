// The player on a private media-control bus: remote calls reach the panel's own operations, and
// the panel's changes, whatever made them, reach the bus.

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <fstream>
#include <iterator>

#include "button_ids.h"
#include "mpris_service.h"
#include "planted_fifo.h"
#include "playing_rack.h"
#include "private_bus.h"
#include "skin_button.h"

namespace {

// One object at one path answers for several interfaces, so a call names service, path and
// interface separately. Properties are read and written through the standard Properties interface,
// whose first argument says which interface the property belongs to.
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.tumbel");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The value of `key` in the player's launcher, as the desktop reads it.
QString launcherValue(const QString& key)
{
    // The path is a macro set by the build. If the file cannot be opened the result is an empty
    // string, the same as for a key that is not there, so a caller comparing two values has to
    // check for emptiness itself.
    QFile launcher(QStringLiteral(OSTREL_TUMBEL_LAUNCHER));
    if (!launcher.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The equals sign is part of the prefix, so "Name" matches "Name=..." but not a localised
    // "Name[de]=..." or a longer key that starts the same way.
    const QString prefix = key + QLatin1Char('=');
    while (!launcher.atEnd()) {
        // readLine keeps the line end, which would otherwise become part of the returned value.
        // Groups are not told apart: the first line with the key wins, so a later group's value
        // for the same key is not reached.
        const QString line = QString::fromUtf8(launcher.readLine()).trimmed();
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

// What the player announced, as a desktop's media widget receives it.
class Listener : public QObject {
    Q_OBJECT
public:
    // One map per signal, in order of arrival, so that announced() can take the last one carrying
    // a name as the latest value.
    QList<QVariantMap> changes;
    // Positions in microseconds, the unit of MPRIS; the tests divide by 1e6 to compare with
    // seconds.
    QList<qlonglong> seeks;

public Q_SLOTS:
    // The parameter types have to stay in step with the SLOT string in SetUp. A mismatch compiles,
    // and since the result of connect is not checked there, it would show up as announcements that
    // do not arrive.
    void propertiesChanged(const QString&, const QVariantMap& changed, const QStringList&)
    {
        changes.append(changed);
    }
    void seeked(qlonglong position) { seeks.append(position); }
};

// Puts a rack with two entries, the service that publishes it and a separate client connection on
// one private bus. Test bodies change something on one side, through method() and setProperty() or
// through media_, and check the other side: the player's state directly, the properties by a Get,
// the announcements through listener_. Everything runs on the test's thread, so signals arrive
// while the event loop turns in one of the waits.
class Mpris : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here leaves service_ and client_ null and the test body does not run; TearDown
        // still does, and copes with the null pointers.
        if (bus_.address().isEmpty())
            GTEST_SKIP() << "dbus-daemon is not available";
        media_.start();
        // Listed before the service is published, so the first metadata read already has an entry
        // to describe: first.sim, 200 s long, at index 0.
        media_.list({racktest::PlayingRack::media("first.sim", 200),
                     racktest::PlayingRack::media("second.sim", 100)});
        service_ = tumbel::MprisService::publishAt(media_.view(), bus_.address());
        ASSERT_TRUE(service_);
        // A connection of its own, under its own name, makes the calls and signals travel over the
        // bus as they would from another program.
        client_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), QStringLiteral("mpris-test-client")));
        ASSERT_TRUE(client_->isConnected());
        // Qt D-Bus names a receiver's slot by its signature; there is no member-pointer form.
        client_->connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), &listener_,
                         SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        client_->connect(kService, kPath, kPlayer, QStringLiteral("Seeked"), &listener_,
                         SLOT(seeked(qlonglong)));
    }
    void TearDown() override
    {
        // The service goes while the view it was published for and the bus are still there.
        service_.reset();
        client_.reset();
        // Qt keeps named connections in a process-wide table, and connecting under a name still in
        // it returns the old connection. Dropping both names lets the next test, with a new bus at
        // another address, connect afresh.
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("tumbel-mpris"));
    }

    // The service answers on this thread, so a call must not block it: wait for the reply while
    // the event loop runs.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args = {})
    {
        // For calls that are expected to succeed: an error reply fails the test with its message,
        // but the reply is still returned. Tests that expect an error use send() instead.
        const QDBusMessage reply = send(interface, method, args);
        EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
        return reply;
    }
    // The reply as it comes, error or not.
    QDBusMessage send(const QString& interface, const QString& method, const QVariantList& args)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
        message.setArguments(args);
        QDBusPendingCall pending = client_->asyncCall(message);
        // Waiting in qWaitFor turns the event loop, which is what lets the service handle the
        // call. After 10 s without a reply this check fails, and the message returned is an
        // invalid one, not an error reply.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 10000)) << method.toStdString();
        return pending.reply();
    }
    QVariant property(const QString& name)
    {
        const QDBusMessage reply = call(kProperties, QStringLiteral("Get"), {kPlayer, name});
        // Get wraps its result in a variant, which is taken off here. A reply without arguments
        // gives an invalid QVariant instead of reading past the end of the list.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    void setProperty(const QString& name, const QVariant& value)
    {
        // The QDBusVariant wrapper makes the third argument a D-Bus variant, as Set's signature
        // requires; a bare 0.5 would be sent as a double and would not match.
        call(kProperties, QStringLiteral("Set"), {kPlayer, name, QVariant::fromValue(QDBusVariant(value))});
    }
    void method(const QString& name, const QVariantList& args = {}) { call(kPlayer, name, args); }
    // A map nested in a variant arrives as a still undecoded QDBusArgument, so it needs
    // qdbus_cast; a plain toMap would give an empty map.
    QVariantMap metadata() { return qdbus_cast<QVariantMap>(property(QStringLiteral("Metadata"))); }
    QString title() { return metadata().value(QStringLiteral("xesam:title")).toString(); }

    // Waits until a PropertiesChanged carrying `name` has arrived; its value then.
    // The latest announced value of `name`. With `expected`, waits until that value is the latest:
    // an announcement of an earlier change may still be on its way when the test goes on.
    QVariant announced(const QString& name, const QVariant& expected = {})
    {
        QVariant value;
        (void)QTest::qWaitFor(
            [&] {
                // Goes through every change again on each poll, without stopping at the first
                // match, so value ends as the most recent one. With changes of "Track" and then
                // "None", waiting for "Track" does not succeed on the older one.
                for (const QVariantMap& change : listener_.changes) {
                    if (change.contains(name))
                        value = change.value(name);
                }
                return value.isValid() && (!expected.isValid() || value == expected);
            },
            10000);
        // After a timeout this is the last value seen, or an invalid one if the name was not
        // announced at all; the caller's comparison then fails and shows it.
        return value;
    }

    // Members are destroyed in reverse order, so the bus, declared first, outlasts all that is
    // connected to it, and media_ outlasts the service that works on its view.
    racktest::PrivateBus bus_;
    racktest::PlayingRack media_;
    std::unique_ptr<tumbel::MprisService> service_;
    std::unique_ptr<QDBusConnection> client_;
    Listener listener_;
};

TEST_F(Mpris, PlayPauseFollowsThePanelsPlayAndPauseButtons)
{
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    method(QStringLiteral("PlayPause"));
    EXPECT_EQ(media_.player->playState(), platform::play_state::kPlaying);
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    // The Get above shows the new state as soon as the call has been answered. The signal is a
    // message of its own and may come later, so it is waited for by value.
    EXPECT_EQ(announced(QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")).toString(),
              QStringLiteral("Playing"));
    media_.run(5);
    method(QStringLiteral("PlayPause"));
    EXPECT_EQ(media_.player->playState(), platform::play_state::kPaused);
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
    // Five seconds played are 5,000,000 microseconds. The player is paused by now, so the place
    // stays put while the property is fetched.
    EXPECT_EQ(property(QStringLiteral("Position")).toLongLong(), 5'000'000);
    method(QStringLiteral("Stop"));
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
}

TEST_F(Mpris, NextAndPreviousChangeTheMetadata)
{
    const QVariantMap first = metadata();
    EXPECT_EQ(first.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("first.sim"));
    // 200 s in microseconds.
    EXPECT_EQ(first.value(QStringLiteral("mpris:length")).toLongLong(), 200'000'000);
    EXPECT_TRUE(first.value(QStringLiteral("xesam:url")).toString().startsWith(QStringLiteral("file:///")));
    EXPECT_FALSE(first.contains(QStringLiteral("xesam:trackNumber")));
    method(QStringLiteral("Next"));
    EXPECT_EQ(media_.playback().current(), 1);
    EXPECT_EQ(title(), QStringLiteral("second.sim"));
    EXPECT_EQ(
        qdbus_cast<QVariantMap>(announced(QStringLiteral("Metadata"))).value(QStringLiteral("xesam:title")),
        QStringLiteral("second.sim"));
    method(QStringLiteral("Previous"));
    EXPECT_EQ(title(), QStringLiteral("first.sim"));
}

TEST_F(Mpris, SeekAndSetPositionMoveThePlaceAndAnnounceIt)
{
    method(QStringLiteral("Play"));
    media_.run(10);
    // Seek takes an offset from the current place, not a place: 10 s played plus 50 s gives 60 s.
    method(QStringLiteral("Seek"), {qlonglong(50'000'000)});
    // The seek bar has 260 steps over the entry, so the place is the nearest step.
    EXPECT_NEAR(media_.player->currentPosition(), 60, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listener_.seeks.isEmpty(); }, 10000));
    ASSERT_EQ(listener_.seeks.size(), 1);
    EXPECT_NEAR(listener_.seeks.front() / 1e6, 60, 1);
    // 60 s minus 100 s would be -40 s.
    method(QStringLiteral("Seek"), {qlonglong(-100'000'000)}); // before the start: the start
    EXPECT_NEAR(media_.player->currentPosition(), 0, 1);

    const QDBusObjectPath id = metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
    // Unlike Seek, SetPosition takes an absolute place, and the id of the track it is meant for,
    // so a request that comes after a track change does not move the wrong entry.
    method(QStringLiteral("SetPosition"), {QVariant::fromValue(id), qlonglong(150'000'000)});
    EXPECT_NEAR(media_.player->currentPosition(), 150, 1);
    // A stale track id or a place beyond the entry is ignored.
    method(QStringLiteral("SetPosition"),
           {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/ostrel/Tumbel/entry/9"))),
            qlonglong(10'000'000)});
    method(QStringLiteral("SetPosition"), {QVariant::fromValue(id), qlonglong(500'000'000)});
    // One check covers both calls: accepting the stale id would have left the place at 10 s, and
    // clamping 500 s to the entry's end would have left it at 200 s.
    EXPECT_NEAR(media_.player->currentPosition(), 150, 1);
}

TEST_F(Mpris, SeeksMadeOnThePanelAreAnnouncedOncePerGesture)
{
    method(QStringLiteral("Play"));
    media_.run(10);                           // playing on is no seek
    media_.command(tumbel::button::kForward); // a tenth of the 200 s entry on
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listener_.seeks.isEmpty(); }, 10000));
    // 10 s played and 20 s forward make 30 s. The tolerance of 0.5 s is just over half a step of
    // the seek bar.
    EXPECT_NEAR(listener_.seeks.front() / 1e6, 30, 0.5);

    // A drag of the thumb moves the place at every step and is announced where it is let go.
    media_.press(racktest::thumbAt(30, 200));
    // Halfway is 100 s and three quarters is 150 s. Were each step announced, the second entry in
    // seeks would be 100 s and the count would be too high.
    media_.drag({racktest::seekX(0.5), 140});
    media_.drag({racktest::seekX(0.75), 140});
    media_.release({racktest::seekX(0.75), 140});
    // Waits for at least two, so that a surplus announcement is reported by the exact count below
    // and not as a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener_.seeks.size() >= 2; }, 10000));
    ASSERT_EQ(listener_.seeks.size(), 2);
    EXPECT_NEAR(listener_.seeks[1] / 1e6, 150, 0.5);
}

TEST_F(Mpris, LoopStatusAndShuffleAreTheRepeatMode)
{
    struct Case {
        const char* loop; // set over the bus, then read back
        bool shuffle;
        int mode;
    };
    const Case cases[] = {
        {"Track", false, tumbel::kRepeatOne},
        {"Playlist", false, tumbel::kRepeatAll},
        {"None", false, tumbel::kRepeatOff},
    };
    for (const Case& c : cases) {
        setProperty(QStringLiteral("LoopStatus"), QString::fromLatin1(c.loop));
        EXPECT_EQ(media_.playback().repeatMode(), c.mode) << c.loop;
        EXPECT_EQ(property(QStringLiteral("LoopStatus")).toString(), QString::fromLatin1(c.loop));
    }
    setProperty(QStringLiteral("Shuffle"), true);
    EXPECT_EQ(media_.playback().repeatMode(), tumbel::kShuffle);
    // LoopStatus has no value for shuffle, so shuffle reads as "Playlist". That is why setting
    // "Playlist" next must keep shuffle: a client writing back what it has just read would
    // otherwise switch it off.
    EXPECT_EQ(property(QStringLiteral("LoopStatus")).toString(), QStringLiteral("Playlist"));
    setProperty(QStringLiteral("LoopStatus"), QStringLiteral("Playlist")); // already looping: kept
    EXPECT_EQ(media_.playback().repeatMode(), tumbel::kShuffle);
    setProperty(QStringLiteral("Shuffle"), false);
    // Turning shuffle off ends in no repeat at all, not in the looping that LoopStatus reported
    // during shuffle.
    EXPECT_EQ(media_.playback().repeatMode(), tumbel::kRepeatOff);
    // The call itself must not return an error, since setProperty() checks for that; the unknown
    // value is simply without effect.
    setProperty(QStringLiteral("LoopStatus"), QStringLiteral("Sometimes")); // not a status
    EXPECT_EQ(media_.playback().repeatMode(), tumbel::kRepeatOff);

    // The panel's repeat button, pressed by the user, reaches the bus by the next tick.
    listener_.changes.clear();
    // The changes made over the bus left the mode at off, so the first click gives "Track" and the
    // third, after the loop below, gives shuffle.
    QTest::mouseClick(media_.view().button(tumbel::button::kRepeatMode), Qt::LeftButton);
    EXPECT_EQ(announced(QStringLiteral("LoopStatus"), QStringLiteral("Track")).toString(),
              QStringLiteral("Track"));
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(media_.view().button(tumbel::button::kRepeatMode), Qt::LeftButton);
    EXPECT_TRUE(announced(QStringLiteral("Shuffle"), true).toBool());
    EXPECT_TRUE(property(QStringLiteral("Shuffle")).toBool());
}

TEST_F(Mpris, VolumeIsTheSliderFromBottomToTop)
{
    setProperty(QStringLiteral("Volume"), 0.5);
    // The slider runs from -3000 to 0, so half is -1500. Landing on a notch can be off by half of
    // 75, that is 37.5, hence 40 here; as a fraction that is 37.5 / 3000 = 0.0125, hence 0.015
    // below.
    EXPECT_NEAR(media_.player->volume(), -1500, 40); // a notch is 75
    EXPECT_NEAR(property(QStringLiteral("Volume")).toDouble(), 0.5, 0.015);
    setProperty(QStringLiteral("Volume"), 7.0); // beyond the top: the top
    EXPECT_EQ(media_.player->volume(), 0);
    listener_.changes.clear();
    // Set on the view and not over the bus, so the announcement has to come from the panel's
    // change. The bottom of the slider reads as 0.0.
    media_.view().setVolumeValue(-3000);
    EXPECT_EQ(announced(QStringLiteral("Volume"), 0.0).toDouble(), 0.0);
}

TEST_F(Mpris, OpenUriAddsALocalFileAndPlaysIt)
{
    const std::string third = racktest::PlayingRack::media("third.sim", 30);
    method(QStringLiteral("OpenUri"), {QUrl::fromLocalFile(QString::fromStdString(third)).toString()});
    ASSERT_EQ(media_.playback().entries().size(), 3u);
    // The new entry goes to the end, index 2 after the two from SetUp, and starts playing although
    // the player was stopped.
    EXPECT_EQ(media_.playback().current(), 2);
    EXPECT_EQ(media_.player->playState(), platform::play_state::kPlaying);
    EXPECT_EQ(title(), QStringLiteral("third.sim"));
    // Nothing that cannot be played joins the list, and the caller hears so.
    for (const char* uri : {"file:///nowhere/missing.wav", "ftp://example.org/a.wav", "http://", ""}) {
        // Sent with send(), because call() would count the expected error as a failure. The four
        // are a missing file, a scheme the player does not list, a web address without a host, and
        // an empty string.
        const QDBusMessage reply = send(kPlayer, QStringLiteral("OpenUri"), {QString::fromLatin1(uri)});
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << uri;
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs")) << uri;
    }
    EXPECT_EQ(media_.playback().entries().size(), 3u);
    EXPECT_EQ(media_.playback().current(), 2);
}

TEST_F(Mpris, OpenUriListsAStreamWithoutProbingIt)
{
    const QString uri = QStringLiteral("http://127.0.0.1:9/radio/live.ogg");
    // The test starts no server at this address, so a successful reply shows that listing the
    // entry does not depend on reaching it. The length stays unknown and the title is taken from
    // the last part of the path.
    const QDBusMessage reply = send(kPlayer, QStringLiteral("OpenUri"), {uri});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_EQ(media_.playback().entries().size(), 3u);
    const tumbel::PlaylistEntry& stream = media_.playback().entries()[2];
    EXPECT_EQ(stream.path, uri.toStdString());
    EXPECT_EQ(stream.length, tumbel::kUnknownLength);
    EXPECT_EQ(title(), QStringLiteral("live.ogg"));
}

TEST_F(Mpris, OpenUriOfAFifoIsRefusedWithoutWaitingForAWriter)
{
    testsupport::PlantedFifo fifo(racktest::PlayingRack::folder() / "fifo.wav");
    QDBusMessage reply;
    // Opening a FIFO for reading normally blocks until something opens it for writing. Done inside
    // the service, that would stop the thread the test waits on too, so the refusal has to come
    // without such an open.
    EXPECT_TRUE(fifo.endsWithoutAWriter(
        [&] {
            reply = send(kPlayer, QStringLiteral("OpenUri"),
                         {QUrl::fromLocalFile(QString::fromStdString(fifo.string())).toString()});
        },
        std::chrono::seconds(5))); // within the wait for the reply
    EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    EXPECT_EQ(media_.playback().entries().size(), 2u);
}

TEST_F(Mpris, TheRootInterfaceNamesThePlayer)
{
    const auto root = [&](const char* name) {
        // property() asks for the player interface, so the root interface needs a Get of its own.
        const QDBusMessage reply =
            call(kProperties, QStringLiteral("Get"),
                 {QStringLiteral("org.mpris.MediaPlayer2"), QString::fromLatin1(name)});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    };
    // Desktops show the player under one name and offer it for one list of types, whether they
    // learn them from its launcher or over the bus.
    EXPECT_EQ(root("Identity").toString(), QStringLiteral("Tumbel"));
    EXPECT_EQ(root("Identity").toString(), launcherValue(QStringLiteral("Name")));
    // Lists in a launcher usually end with a semicolon, which would leave an empty last type if
    // empty parts were kept.
    const QStringList launcherTypes =
        launcherValue(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Without this, an unreadable launcher and a service offering no types would compare as equal
    // empty lists.
    EXPECT_FALSE(launcherTypes.isEmpty());
    EXPECT_EQ(root("SupportedMimeTypes").toStringList(), launcherTypes);
    EXPECT_EQ(root("DesktopEntry").toString(), QStringLiteral("org.ostrel.Tumbel"));
    const QStringList schemes{QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
    EXPECT_EQ(root("SupportedUriSchemes").toStringList(), schemes);
    EXPECT_EQ(launcherValue(QStringLiteral("X-KDE-Protocols")).split(QLatin1Char(',')), schemes);
    EXPECT_TRUE(root("CanQuit").toBool());
}

} // namespace

TEST_F(Mpris, ACdTracksLengthIsItsMinutesAndSecondsAsTheListShowsThem)
{
    std::ifstream disc(std::filesystem::path(OSTREL_SOURCE_DIR) / "sim/discs/twelve-tracks.json");
    const std::string text{std::istreambuf_iterator<char>(disc), {}};
    ASSERT_EQ(media_.rack.server.control({{"op", "cd-insert"}, {"text", text}})["ok"], true);
    // The scan is on for a single tick, enough to add the disc's tracks, and off again so that
    // later ticks do not scan.
    media_.playback().setDiscScan(true);
    media_.view().OnTick();
    media_.playback().setDiscScan(false);
    ASSERT_EQ(media_.playback().entries().size(), 14u); // the two files, then the disc's tracks

    struct Case {
        int row;
        const char* title;
        qlonglong seconds;
    };
    const Case cases[] = {
        {2, "Track01.cda", 3 * 60 + 10}, // 03:10:00
        {5, "Track04.cda", 2 * 60 + 41}, // 02:41:37: the frames are no whole second
        {9, "Track08.cda", 31},          // 00:31:00
    };
    for (const Case& c : cases) {
        // Rows count from 0 and the two files come first, so track n is at row n + 1: Track04 is
        // row 5.
        media_.view().activateEntry(c.row);
        const QVariantMap now = metadata();
        EXPECT_EQ(now.value(QStringLiteral("xesam:title")).toString(), QString::fromLatin1(c.title));
        EXPECT_EQ(now.value(QStringLiteral("mpris:length")).toLongLong(), c.seconds * 1'000'000) << c.title;
    }
}

#include "mpris_test.moc"

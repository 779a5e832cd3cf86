#include "player_handoff.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <filesystem>
#include <system_error>

#include "command_line_files.h"
#include "mpris_adaptors.h"
#include "rack_remote.h"

namespace tumbel {

namespace {

const QString kName = QStringLiteral("org.mpris.MediaPlayer2.tumbel");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kInterface = QStringLiteral("org.ostrel.Tumbel");
// The running player probes every file before it answers; a long list of files on a slow disk
// takes a while.
constexpr int kAnswerMs = 120000;

} // namespace

HandoffAdaptor::HandoffAdaptor(QObject* host, CVorlaneView& view, RackRemote& remote)
    : QDBusAbstractAdaptor(host), view_(view), remote_(remote)
{
}

int HandoffAdaptor::AddFiles(const QStringList& paths)
{
    std::vector<std::string> files;
    files.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        files.push_back(QFile::encodeName(path).toStdString());
    const int added = addCommandLineFiles(view_, files);
    remote_.raise();
    return added;
}

bool handFilesToRunningPlayer(const std::vector<std::string>& files)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kName))
        return false;
    QStringList paths;
    for (const std::string& file : files) {
        if (isCommandLineUrl(file)) {
            paths << QString::fromStdString(file);
            continue;
        }
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(file, error);
        paths << QFile::decodeName(error ? file.c_str() : absolute.c_str());
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kName, kPath, kInterface, QStringLiteral("AddFiles"));
    call << paths;
    // A player that is there but does not answer (an older one, one that hangs): this one starts.
    return bus.call(call, QDBus::Block, kAnswerMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace tumbel

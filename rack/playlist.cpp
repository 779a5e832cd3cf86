// The playlist's dialogs: what Open, Add, Load and Save ask the user, and the playlist file read
// and written. What the list then holds, and what plays, is the model's (playback.h).

#include <QFile>

#include "playlist_file.h"
#include "vorlane_view.h"

namespace tumbel {

namespace {

ui::FileDialogRequest mediaDialog()
{
    ui::FileDialogRequest request;
    request.mode = ui::FileDialogRequest::Mode::Open;
    request.filter = QStringLiteral("All Files (*)");
    return request;
}

ui::FileDialogRequest playlistDialog(ui::FileDialogRequest::Mode mode)
{
    ui::FileDialogRequest request;
    request.mode = mode;
    request.filter = QStringLiteral("PlayList File (*.pla)");
    request.defaultSuffix = QStringLiteral("pla");
    request.confirmOverwrite = true;
    return request;
}

std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

void CVorlaneView::reportFileFailure(const QString& what, const std::filesystem::path& file,
                                     std::error_code cause)
{
    ui::MessageRequest request;
    request.text = QStringLiteral("%1 %2.\n%3")
                       .arg(what, QFile::decodeName(file.c_str()), QString::fromStdString(cause.message()));
    request.caption = windowTitle();
    request.icon = ui::MessageIcon::Warning;
    services_.ui.messages.ask(this, request);
}

void CVorlaneView::OpenMediaFile()
{
    std::optional<std::string> path;
    if (const std::optional<QString> chosen = services_.ui.files.choose(this, mediaDialog()))
        path = localPath(*chosen);
    playback_.open(path);
    state_.m_bTitleDirty = true;
}

void CVorlaneView::AddFiles()
{
    // The user may pick several files at once; they join the list in the order the dialog gives.
    ui::FileDialogRequest request = mediaDialog();
    request.mode = ui::FileDialogRequest::Mode::OpenMany;
    const std::optional<QStringList> chosen = services_.ui.files.chooseMany(this, request);
    if (!chosen)
        return;
    for (const QString& name : *chosen)
        playback_.add(localPath(name));
}

void CVorlaneView::LoadPlaylist()
{
    const std::optional<QString> chosen =
        services_.ui.files.choose(this, playlistDialog(ui::FileDialogRequest::Mode::Open));
    if (!chosen)
        return;
    const std::filesystem::path file = localPath(*chosen);
    std::vector<std::string> paths;
    const std::error_code error = pla::readFile(file, paths);
    // A file that cannot be read leaves the list as it was.
    if (error) {
        reportFileFailure(QStringLiteral("Cannot read the playlist"), file, error);
        return;
    }
    playback_.load(paths);
}

void CVorlaneView::SavePlaylist()
{
    if (playback_.entries().empty())
        return;
    const std::optional<QString> chosen =
        services_.ui.files.choose(this, playlistDialog(ui::FileDialogRequest::Mode::Save));
    if (!chosen)
        return;
    std::vector<std::string> paths;
    paths.reserve(playback_.entries().size());
    for (const PlaylistEntry& e : playback_.entries())
        paths.push_back(e.path);
    const std::filesystem::path file = localPath(*chosen);
    if (const std::error_code error = pla::writeFile(file, paths))
        reportFileFailure(QStringLiteral("Cannot write the playlist"), file, error);
}

} // namespace tumbel

// The playlist: its six commands (open, add, remove, clear, load, save) and the audio-CD scan.
// Lengths are learnt from the silent probe player (or the CD's table of contents); a path whose
// length is 0 cannot be played and is left out of the list, except by Open, which plays what it is
// given.

#include <QFileInfo>
#include <algorithm>

#include "cd_track_path.h"
#include "platform/cdaudio.h"
#include "platform/media.h"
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

double CVorlaneView::ProbeLength(const std::string& path)
{
    if (IsCdTrackPath(path))
        return state_.m_wCdDevice != 0 ? GetCdTrackLength(TrackNumberFromPath(path)) : 0;
    services_.probe.setFileName(path);
    const double length = services_.probe.duration();
    // The probe lets go of the file, so it holds nothing open between commands.
    services_.probe.setFileName(std::string());
    return length;
}

void CVorlaneView::ReportFileFailure(const QString& what, const std::filesystem::path& file,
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
    RackState& s = state_;
    if (const std::optional<QString> chosen = services_.ui.files.choose(this, mediaDialog())) {
        const std::string path = localPath(*chosen);
        s.m_bCdCurrent = IsCdTrackPath(path);
        double length = 0;
        if (s.m_bCdCurrent) {
            services_.player.stop();
            services_.player.setCurrentPosition(0);
            if (OpenCdDevice()) {
                const int track = TrackNumberFromPath(path);
                length = GetCdTrackLength(track);
                PlayCdTrack(track, length);
            }
            SyncCdLine();
        } else {
            if (s.m_wCdDevice != 0)
                CloseCdDevice();
            services_.player.setFileName(path);
            length = ProbeLength(path);
        }
        s.m_playlist.assign(1, PlaylistEntry{path, length});
        s.m_nListTop = 0;
        s.m_nCurrent = 0;
        s.m_nSelected = -1;
        s.m_bCdPaused = false;
    }
    if (s.m_bCdCurrent)
        HideVideo();
    else
        ShowVideoIfAny();
    s.m_bTitleDirty = true;
    s.m_bRestart = false;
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
        AddListedFile(localPath(name));
}

bool CVorlaneView::AddListedFile(const std::string& path)
{
    double length = 0;
    if (IsCdTrackPath(path)) {
        OpenCdDevice();
        if (state_.m_wCdDevice != 0) {
            length = GetCdTrackLength(TrackNumberFromPath(path));
            if (!state_.m_bCdCurrent)
                CloseCdDevice();
        }
    } else {
        length = ProbeLength(path);
    }
    // A path that cannot be played is left out; the current entry's kind stays as it is.
    if (length == 0)
        return false;
    state_.m_playlist.push_back({path, length});
    return true;
}

void CVorlaneView::RemoveSelected()
{
    RackState& s = state_;
    const int selected = s.m_nSelected;
    if (selected < 0 || selected >= static_cast<int>(s.m_playlist.size()))
        return;
    s.m_playlist.erase(s.m_playlist.begin() + selected);
    if (selected <= s.m_nCurrent) {
        s.m_nCurrent = std::max(0, s.m_nCurrent - 1);
        if (selected <= s.m_nListTop)
            s.m_nListTop = std::max(0, s.m_nListTop - 1);
    } else if (selected <= s.m_nListTop) {
        s.m_nListTop = std::max(0, s.m_nListTop - 1);
    }
    s.m_bRestart = true;
    s.m_nSelected = -1;
}

void CVorlaneView::ClearPlaylist()
{
    RackState& s = state_;
    if (s.m_playlist.empty())
        return;
    const PlaylistEntry current = CurrentEntry();
    s.m_strLooseFile = current.path;
    s.m_dLooseLength = current.length;
    s.m_playlist.clear();
    s.m_nListTop = 0;
    s.m_nCurrent = 0;
    s.m_bRestart = true;
    s.m_nSelected = -1;
}

void CVorlaneView::LoadPlaylist()
{
    const std::optional<QString> chosen =
        services_.ui.files.choose(this, playlistDialog(ui::FileDialogRequest::Mode::Open));
    if (!chosen)
        return;
    RackState& s = state_;
    const std::filesystem::path file = localPath(*chosen);
    std::vector<std::string> paths;
    const std::error_code error = pla::readFile(file, paths);
    // A file that cannot be read leaves the list as it was.
    if (error) {
        ReportFileFailure(QStringLiteral("Cannot read the playlist"), file, error);
        return;
    }
    s.m_playlist.clear();
    s.m_nListTop = 0;
    s.m_nCurrent = 0;
    s.m_nSelected = -1;
    for (const std::string& path : paths) {
        // Loading never opens the CD drive: CD tracks count only while it is open.
        if (IsCdTrackPath(path) && s.m_wCdDevice == 0)
            continue;
        const double length = ProbeLength(path);
        if (length != 0)
            s.m_playlist.push_back({path, length});
    }
}

void CVorlaneView::SavePlaylist()
{
    if (state_.m_playlist.empty())
        return;
    const std::optional<QString> chosen =
        services_.ui.files.choose(this, playlistDialog(ui::FileDialogRequest::Mode::Save));
    if (!chosen)
        return;
    std::vector<std::string> paths;
    paths.reserve(state_.m_playlist.size());
    for (const PlaylistEntry& e : state_.m_playlist)
        paths.push_back(e.path);
    const std::filesystem::path file = localPath(*chosen);
    if (const std::error_code error = pla::writeFile(file, paths))
        ReportFileFailure(QStringLiteral("Cannot write the playlist"), file, error);
}

// A disc found in the drive lists its tracks after what the list holds; an open door takes every
// CD track out again. A temporary device is opened for each look, so the scan never holds the
// drive between ticks.
void CVorlaneView::ScanAudioCd()
{
    RackState& s = state_;
    const std::unique_ptr<platform::CdDevice> device = services_.cd.open();
    if (!s.m_bCdListed) {
        if (!device || !device->mediaPresent())
            return;
        s.m_bCdListed = true;
        const std::uint32_t count = device->trackCount().value_or(0);
        for (std::uint32_t track = 1; track <= count; ++track)
            s.m_playlist.push_back(
                {TrackPath(static_cast<int>(track)), double(device->trackLength(track).value_or(0))});
        return;
    }
    // An open door or a drive that no longer opens (the door is open, the disc gone) both mean
    // the disc went away.
    if (device && device->mode().value_or(platform::CdMode::NotReady) != platform::CdMode::Open)
        return;
    int before = 0;
    for (std::size_t i = s.m_playlist.size(); i-- > 0;) {
        if (IsCdTrackPath(s.m_playlist[i].path)) {
            if (static_cast<int>(i) < s.m_nCurrent)
                ++before;
            s.m_playlist.erase(s.m_playlist.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (before > 0) {
        s.m_nSelected = -1;
        s.m_nCurrent -= before;
        s.m_nListTop = s.m_nCurrent;
    }
    // The current entry may have been among the last ones: keep every index inside the list.
    const int last = std::max(0, static_cast<int>(s.m_playlist.size()) - 1);
    s.m_nCurrent = std::min(s.m_nCurrent, last);
    s.m_nListTop = std::min(s.m_nListTop, last);
    if (s.m_nSelected > last)
        s.m_nSelected = -1;
    s.m_bCdListed = false;
}

} // namespace tumbel

// Files and folders dragged onto the panel join the list as Add makes them join; a drop on the
// list puts them before the row under the pointer.

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

#include "dropped_files.h"
#include "entry_tags.h"
#include "media_types.h"
#include "platform/media.h"
#include "pointer_mapping.h"
#include "skin_layout.h"
#include "vorlane_view.h"

namespace tumbel {
namespace {

// The paths and stream URLs a drag carries; other URLs are not ours to open.
std::vector<std::string> droppedPaths(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        else if (platform::isStreamLocation(url.toString().toStdString()))
            paths.push_back(url.toString(QUrl::FullyEncoded).toStdString());
    }
    return paths;
}

// A file inside a dropped folder joins when its name says it is one of the types the player
// opens (the launcher's list); looking inside each one would make a large folder slow.
bool isMediaFile(const std::filesystem::path& file)
{
    static const QMimeDatabase types;
    const QMimeType type =
        types.mimeTypeForFile(QFile::decodeName(file.c_str()), QMimeDatabase::MatchExtension);
    for (const char* name : kMediaTypes) {
        if (type.inherits(QLatin1String(name)))
            return true;
    }
    return false;
}

} // namespace

int CVorlaneView::addDropped(const std::vector<std::string>& paths, QPoint p)
{
    int at = playback_.count();
    if (layout::kRegions[layout::List].contains(p))
        at = std::min(mapping::listRowAt(p.y(), playback_.top()), at);
    int added = 0;
    for (const std::string& path : droppedFiles(paths, isMediaFile)) {
        if (playback_.insert(at, path)) {
            ++at;
            ++added;
        }
    }
    return added;
}

void CVorlaneView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedPaths(event->mimeData()).empty())
        event->acceptProposedAction();
}

void CVorlaneView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!droppedPaths(event->mimeData()).empty())
        event->acceptProposedAction();
}

void CVorlaneView::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> paths = droppedPaths(event->mimeData());
    if (paths.empty())
        return;
    event->acceptProposedAction();
    addDropped(paths, event->position().toPoint());
}

} // namespace tumbel

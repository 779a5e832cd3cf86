// The list kept from one run to the next: the entries in a playlist file of the player's own
// beside its settings, rewritten a moment after the list changes (so a player that is killed
// loses little) and at shutdown; the current entry and the place in it are settings, written at
// shutdown with the others. The program turns this on; a panel built by itself remembers nothing.

#include "list_memory.h"

#include <chrono>

#include "platform/profile.h"
#include "platform/safe_file.h"
#include "platform/system.h"
#include "playlist_file.h"
#include "vorlane_view.h"

namespace tumbel {
namespace {

constexpr std::string_view kSection = "Settings";
constexpr std::string_view kCurrentKey = "List_Current";
constexpr std::string_view kPlaceKey = "List_Current_Ms";
// Several changes in a row (a folder of files added one by one) make one write.
constexpr int kSaveDelayMs = 1000;
// The remembered list shows at once and its lengths are learned afterwards, in slices short
// enough that the panel keeps answering between them.
constexpr auto kProbeSlice = std::chrono::milliseconds(10);

} // namespace

std::filesystem::path rememberedListFile()
{
    return platform::systemRoot() / "tumbel-list.pla";
}

void CVorlaneView::rememberList(bool restore)
{
    rememberList_ = true;
    listSave_.setSingleShot(true);
    listSave_.setInterval(kSaveDelayMs);
    connect(&listSave_, &QTimer::timeout, this, &CVorlaneView::writeRememberedList);
    if (!restore)
        return;
    const std::filesystem::path file = rememberedListFile();
    platform::removeStaleTemporaries(file);
    std::vector<std::string> paths;
    // No file yet (a first run) or one that cannot be read: the list starts empty.
    if (pla::readFile(file, paths) || paths.empty())
        return;
    fontPreload_.emplace();
    // Probing a long list entry by entry would hold up the first paint for seconds.
    playback_.loadUnprobed(std::move(paths));
    const std::filesystem::path settings = settingsFile();
    const int current = platform::profile::readInt(settings, kSection, kCurrentKey, 0);
    const int ms = platform::profile::readInt(settings, kSection, kPlaceKey, 0);
    // Shown as current at once; opened, and held at its place, once the panel has painted.
    playback_.cue(current >= 0 && current < playback_.count() ? current : 0);
    rememberedPlace_ = RememberedPlace{current, ms};
    lengthProbe_.setInterval(0);
    connect(&lengthProbe_, &QTimer::timeout, this, [this] {
        // A slice may take entries that cannot be played out of the list, which moves the rest:
        // the remembered entry, known by its index, is opened before any slice runs (a panel that
        // never paints starts its slices on the first tick, before the program's call).
        restoreRememberedPlace();
        if (!playback_.probeSome(kProbeSlice))
            lengthProbe_.stop();
    });
    lengthProbeDue_ = true;
    // Loading it is no change to write back.
    listSave_.stop();
}

void CVorlaneView::restoreRememberedPlace()
{
    const std::optional<RememberedPlace> place = std::exchange(rememberedPlace_, std::nullopt);
    if (!place)
        return;
    // The entry that was current is gone: the list starts at its first entry, as a loaded one does.
    if (playback_.probeNow(place->entry))
        playback_.resume(place->entry, place->ms > 0 ? place->ms / 1000.0 : 0.0);
    else
        playback_.cue(0);
}

void CVorlaneView::writeRememberedList()
{
    std::vector<std::string> paths;
    paths.reserve(playback_.entries().size());
    for (const PlaylistEntry& e : playback_.entries())
        paths.push_back(e.path);
    // A failed write keeps the previous file; the next change or the shutdown tries again.
    pla::writeFile(rememberedListFile(), paths);
}

void CVorlaneView::saveRememberedPlace()
{
    namespace profile = platform::profile;
    const std::filesystem::path file = settingsFile();
    profile::writeInt(file, kSection, kCurrentKey, playback_.count() > 0 ? playback_.current() : 0);
    profile::writeInt(file, kSection, kPlaceKey, static_cast<int>(playback_.placeInCurrent() * 1000.0));
}

} // namespace tumbel

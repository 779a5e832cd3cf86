#pragma once
// One player per desktop session: a second `tumbel FILE...` hands its files to the player that
// already runs (org.ostrel.Tumbel.AddFiles on the media-control bus name's object, HandoffAdaptor
// in mpris_adaptors.h), which adds them as its own command line would and comes to the front; the
// second process then ends. No D-Bus types here: the program's main includes it.

#include <string>
#include <vector>

namespace tumbel {

// The sending side: true when a player on the session bus took `files` (made absolute here, as
// the running player's folder is another); false without a bus or a player on it.
bool handFilesToRunningPlayer(const std::vector<std::string>& files);

} // namespace tumbel

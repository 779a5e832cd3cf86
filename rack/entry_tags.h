#pragma once
// The tags of a media file as a playlist entry keeps them, and its cover picture as a file a
// desktop can show: an embedded picture is written once to the covers folder under the runtime
// directory, named by its content (tracks of one album share one file); a file without one may
// have a cover.jpg or cover.png beside it.

#include <filesystem>
#include <string>

#include "playlist_entry.h"

namespace platform {
struct MediaTags;
}

namespace tumbel {

// `tags` as read from `path`; the cover is looked for (and written) here. Blocks on the disk only
// when there is a picture to write; nothing throws.
EntryTags entryTagsFrom(const std::string& path, const platform::MediaTags& tags);

// Where embedded pictures are written: <runtime dir>/tumbel-covers.
std::filesystem::path coverFolder();

// Network streams (http, https) rather than files: they are listed without being probed.
bool IsStreamPath(const std::string& path);

} // namespace tumbel

#pragma once
// The tags of a media file as a playlist entry keeps them, and its cover picture as a file a
// desktop can show: an embedded picture is written once to the covers folder under the runtime
// directory, named by its content (tracks of one album share one file); a file without one may
// have a cover.jpg or cover.png beside it, looked for only when the entry plays (a list of
// thousands would otherwise ask its folders for them thousands of times).

#include <filesystem>
#include <string>

#include "playlist_entry.h"

namespace platform {
struct MediaTags;
}

namespace tumbel {

// `tags` as the probe read them; an embedded cover is written here. Blocks on the disk only when
// there is a picture to write; nothing throws.
EntryTags entryTagsFrom(const platform::MediaTags& tags);

// The cover.jpg or cover.png beside the file at `path`; empty when there is none, or for a stream.
std::string coverBeside(const std::string& path);

// Where embedded pictures are written: <runtime dir>/tumbel-covers.
std::filesystem::path coverFolder();

} // namespace tumbel

#pragma once
// Everything the player knows, in one place: the panel owns one RackState and every engine
// (display, dispatch, playlist, transport, CD, recorder, effects, settings) reads and changes it.
// Plain data, no behaviour; the meaning of each field is the rule the engines share.

#include <string>
#include <vector>

#include "playlist_entry.h"

namespace tumbel {

// What a pointer drag is moving.
enum DragTarget { kNoDrag = -1, kDragSeek = 0, kDragVolume = 1, kDragKey = 2, kDragScroll = 3 };

// Repeat modes, cycled by the repeat button.
enum RepeatMode { kRepeatOff = 0, kRepeatOne = 1, kRepeatAll = 2, kShuffle = 3 };

struct RackState {
    std::vector<PlaylistEntry> m_playlist;
    int m_nCurrent = 0;    // the entry that plays or would play next
    int m_nSelected = -1;  // highlighted entry; -1 none
    int m_nListTop = 0;    // first visible list row
    bool m_bRestart = false; // list editing moved the current index
    int m_nRepeatMode = kRepeatOff;

    bool m_bCdCurrent = false; // the current entry is a CD track
    unsigned m_wCdDevice = 0;  // open CD device; 0 none
    bool m_bCdPaused = false;
    bool m_bCdListed = false;  // the disc scan has added the disc's tracks
    bool m_bCheckAudioCd = false;

    bool m_bVideoHidden = true;
    std::string m_strLooseFile; // the entry kept when the list is cleared
    double m_dLooseLength = 0;

    int m_nDragTarget = kNoDrag;
    int m_nSavedPlayState = 0; // play state when the seek thumb was grabbed

    int m_nEnvironment = -2;    // preset (driver) or mode (mixer); -1 none
    bool m_bVoiceCancel = false;
    int m_nKeyShift = 0;        // -4..+4
    bool m_bDriver = false;     // the driver's device interface was found
    bool m_bEffects = false;    // the effect controls are live

    bool m_bRecorded = false;   // recorded data exists
    bool m_bTitleDirty = false; // clear the title strip and list area on the next tick
};

} // namespace tumbel

#pragma once
// What the panel itself keeps beside the playback model (playback.h): the pointer drag, the
// effect values it shows and sends, and two marks for the display and the recorder. Plain data;
// the panel's files read and write it, nothing outside the panel does.

namespace tumbel {

// What a pointer drag is moving.
enum DragTarget { kNoDrag = -1, kDragSeek = 0, kDragVolume = 1, kDragKey = 2, kDragScroll = 3 };

struct RackState {
    int m_nDragTarget = kNoDrag;

    // The effects, as the driver or the mixer's lines hold them (effects.cpp).
    int m_nEnvironment = -2; // preset (driver) or mode (mixer); -1 none, -2 nothing read yet
    bool m_bVoiceCancel = false;
    int m_nKeyShift = 0;     // -4..+4
    bool m_bDriver = false;  // the driver's device interface was found
    bool m_bEffects = false; // the effect controls are live

    bool m_bRecorded = false;   // recorded data exists
    bool m_bTitleDirty = false; // clear the title strip and list area on the next tick
};

} // namespace tumbel

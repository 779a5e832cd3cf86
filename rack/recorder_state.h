#pragma once
// What the recorder remembers between commands: whether a recording is open, the attributes last
// applied to it, the dialog's last choice and the user rate. One per panel; plain data.

namespace tumbel {

// The attributes last applied to the recording device; all 0 until the first one is set up.
struct RecordingFormat {
    int rate = 0;     // Hz
    int bits = 0;     // 8 or 16
    int channels = 0; // 1 or 2
};

// The Attribute dialog's radio buttons as last chosen: control ids, one per group.
struct AttributeChoice {
    int rate = 0;
    int size = 0;
    int channels = 0;
};

struct RecorderState {
    bool deviceOpen = false; // a recording is open on the device
    RecordingFormat format;
    AttributeChoice choice;
    int userRate = 0; // Hz, the "User Define:" value as last read
    // A recording device was set up at least once: from then on the display shows `format`, also
    // while no recording is open.
    bool formatShown = false;
};

} // namespace tumbel

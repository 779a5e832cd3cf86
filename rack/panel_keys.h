#pragma once
// The panel's keys, as data: which key with which modifiers runs which command. A key that does
// what a skin button does names that button's command id, so it runs through the very click the
// mouse makes; keys for the sliders and the list name one of the panel's own key actions below.

#include <QKeyCombination>
#include <QKeySequence>
#include <span>

namespace tumbel::keys {

// Key actions that are not a single button's command (button ids are 1000 and up).
enum Action : int {
    kNone = 0,
    kPlayOrPause = -1, // the Play button when nothing plays, the Pause button while playing
    kVolumeUp = -2,    // one notch of the volume slider
    kVolumeDown = -3,
    kSelectPrevious = -4, // the list's selection, scrolled into view
    kSelectNext = -5,
    kSelectFirst = -6,
    kSelectLast = -7,
    kPlaySelected = -8, // what a double click on the selected row does
};

struct PanelKey {
    QKeyCombination key;
    int command;  // a button's command id or an Action
    bool repeats; // held down, the key runs again (steps; never toggles or dialogs)
};

std::span<const PanelKey> table();
// The row for a key press (keypad or not); nullptr when the panel has no such key.
const PanelKey* find(QKeyCombination key);
// The key shown in button `id`'s tip and announced as its shortcut; empty when it has none.
QKeySequence keyFor(int id);

} // namespace tumbel::keys

#pragma once
// What assistive tools see of the panel. The panel is one painted widget, so its sliders and the
// playlist exist for them only through the interfaces made here: the 26 skin buttons (push
// buttons, the mute and voice suppression buttons check boxes), the volume, key and seek sliders
// and the list's scroll bar with their values, and the playlist with one item per entry. Every
// action runs the operation the pointer or the key runs.

class QAccessibleEvent;

namespace tumbel {

class CVorlaneView;

// Registers the factory for the panel and its buttons; calling it again changes nothing.
void installPanelAccessibility();
// Tells assistive tools what changed since the last call: slider values, toggles, the playlist's
// rows and its selection. The events go to `tell`, or by default to Qt's accessibility bridge,
// and then only while a tool listens.
void announcePanelChanges(CVorlaneView& view, void (*tell)(QAccessibleEvent*) = nullptr);

} // namespace tumbel

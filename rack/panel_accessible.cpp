/*
 * Describes the painted panel to assistive tools through Qt's accessibility interfaces and tells
 * them when its values change. Qt calls the factory for the panel or a skin button. The panel's
 * interface then registers interfaces for the sliders, the scroll bar and the playlist, which have
 * no widgets, and the playlist makes its items when they are asked for. Reads go straight to the
 * view, its player and its playback, so only the change announcements need remembered values.
 * Those compare the present state with the last one told and send events for the differences.
 * Interfaces without a widget belong to Qt's cache and have to be deleted through their ids.
 */
#include "panel_accessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <cmath>
#include <map>
#include <memory>

#include "button_ids.h"
#include "cd_track_path.h"
#include "panel_display.h"
#include "platform/media.h"
#include "resource_module.h"
#include "skin_button.h"
#include "skin_layout.h"
#include "vorlane_view.h"

namespace tumbel {
namespace {

constexpr int kMuteButton = button::kMute;
constexpr int kVoiceButton = button::kVoice;

// The buttons that switch something on and off, announced as check boxes with its state.
std::optional<bool> toggleState(CVorlaneView& view, int id)
{
    // An empty result means the button is no toggle, which is different from a toggle that is off.
    // A new toggle needs a case here and an entry in kToggles, or its changes are not announced.
    switch (id) {
    case kMuteButton:
        return view.player().mute();
    case kVoiceButton:
        return view.state().m_bVoiceCancel;
    default:
        return std::nullopt;
    }
}

// Null when the button's parent is something other than the panel, so callers test the result.
CVorlaneView* viewOf(const CSkinButton* button)
{
    return dynamic_cast<CVorlaneView*>(button->parentWidget());
}

// Takes a rectangle in the panel's own coordinates. Only the corner is mapped and the size is
// kept, since the accessibility interfaces report screen coordinates.
QRect onScreen(const CVorlaneView* view, const QRect& panelRect)
{
    return QRect(view->mapToGlobal(panelRect.topLeft()), panelRect.size());
}

// A skin button: its name is its tip, its press is its click.
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(CSkinButton* b) : QAccessibleWidget(b, QAccessible::Button) {}

    CSkinButton* button() const { return static_cast<CSkinButton*>(widget()); }

    QAccessible::Role role() const override
    {
        CVorlaneView* view = viewOf(button());
        // What counts is whether toggleState has a value, not what the value is: a mute button
        // that is off holds false and is still a check box.
        return view && toggleState(*view, button()->id()) ? QAccessible::CheckBox : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (CVorlaneView* view = viewOf(button())) {
            // The outer test asks whether there is a state at all, and *on is the state itself.
            // Plain push buttons keep what QAccessibleWidget reports.
            if (const std::optional<bool> on = toggleState(*view, button()->id())) {
                s.checkable = true;
                s.checked = *on;
            }
        }
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Accelerator)
            return button()->key().toString(QKeySequence::NativeText);
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override
    {
        // Queued, as Qt's own buttons do: a press that opens a dialog must not hold the tool's
        // request until the dialog closes.
        if (action == pressAction())
            QMetaObject::invokeMethod(button(), &CSkinButton::click, Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        // A button without a key gives an empty list rather than a list holding an empty string.
        if (action != pressAction() || button()->key().isEmpty())
            return {};
        return {button()->key().toString(QKeySequence::NativeText)};
    }
};

// Common ground of the parts that have no widget of their own.
class PanelPart : public QAccessibleInterface {
public:
    explicit PanelPart(CVorlaneView* view) : view_(view) {}

    bool isValid() const override { return !view_.isNull(); }
    QObject* object() const override { return nullptr; }
    // The native window handle can still be null before the window has been created.
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(view_.data());
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::State state() const override { return {}; }

protected:
    QPointer<CVorlaneView> view_;
};

// The volume, key and seek sliders and the list's scroll bar.
enum class SliderKind { Volume, Key, Seek, Scroll };

class SliderAccessible : public PanelPart, public QAccessibleValueInterface {
public:
    SliderAccessible(CVorlaneView* view, SliderKind kind) : PanelPart(view), kind_(kind) {}

    QAccessible::Role role() const override
    {
        return kind_ == SliderKind::Scroll ? QAccessible::ScrollBar : QAccessible::Slider;
    }

    QString text(QAccessible::Text t) const override
    {
        if (!view_)
            return {};
        if (t == QAccessible::Name) {
            // In the order of SliderKind, as is kRegionOf in rect().
            static constexpr int kNames[] = {IDS_VOLUME_TIP, IDS_KEY_TIP, IDS_SEEK_TIP, IDS_SCROLL_TIP};
            return view_->resources().string(kNames[static_cast<int>(kind_)]);
        }
        if (t == QAccessible::Value)
            return currentValue().toString();
        return {};
    }

    QRect rect() const override
    {
        static constexpr layout::Region kRegionOf[] = {layout::VolumeSlider, layout::KeySlider,
                                                       layout::SeekBar, layout::ListScrollBar};
        return view_ ? onScreen(view_, layout::kRegions[kRegionOf[static_cast<int>(kind_)]]) : QRect();
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = false;
        // The key can be shifted only with the effects on, so the slider is reported as disabled
        // without them.
        if (view_ && kind_ == SliderKind::Key && !view_->state().m_bEffects)
            s.disabled = true;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed because of the two base classes: the result travels as void*, and a
        // bare this would point at the PanelPart part of the object instead of the value
        // interface.
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
    }

    QVariant currentValue() const override
    {
        if (!view_)
            return {};
        CVorlaneView& v = *view_;
        switch (kind_) {
        case SliderKind::Volume:
            return v.player().volume();
        case SliderKind::Key:
            return v.state().m_nKeyShift;
        case SliderKind::Seek:
            // Whole seconds, so that playback from 12.1 to 12.9 stays at 12 and announceChanges
            // sends at most one event a second while playing normally. With 0.0 as the first
            // argument, a negative position and a NaN both give 0.
            return std::max(0.0, std::floor(v.seekValues().first));
        case SliderKind::Scroll:
            return v.playback().top();
        }
        return {};
    }

    void setCurrentValue(const QVariant& value) override
    {
        bool number = false;
        const double d = value.toDouble(&number);
        // Text that is no number, infinities and NaN are ignored. std::clamp would let a NaN
        // through, and converting it to int is undefined.
        if (!view_ || !number || !std::isfinite(d))
            return;
        CVorlaneView& v = *view_;
        switch (kind_) {
        case SliderKind::Volume:
            // Clamped before the cast, because a double beyond the range of int must not be
            // converted. A fraction is cut off here, while the key is rounded.
            v.setVolumeValue(static_cast<int>(
                std::clamp(d, double(platform::kMediaVolumeMin), double(platform::kMediaVolumeMax))));
            break;
        case SliderKind::Key:
            // Rounded to the nearest step within the range that minimumValue and maximumValue
            // report: 1.6 becomes 2 and 9 becomes 4.
            v.setKeyValue(static_cast<int>(std::lround(std::clamp(d, -4.0, 4.0))));
            break;
        case SliderKind::Seek:
            v.seekToSeconds(d);
            break;
        case SliderKind::Scroll:
            // The value is the row to put at the top. The bound of 1e9 keeps the conversion within
            // int and says nothing about the list's length.
            if (v.playback().count() > 0)
                v.playback().scrollTo(static_cast<int>(std::lround(std::clamp(d, 0.0, 1e9))));
            break;
        }
    }

    QVariant maximumValue() const override
    {
        switch (kind_) {
        case SliderKind::Volume:
            return platform::kMediaVolumeMax;
        case SliderKind::Key:
            return 4;
        case SliderKind::Seek:
            // Rounded down like the current value, so that both count in the same whole seconds.
            // Without a view the length is 0.
            return view_ ? std::max(0.0, std::floor(view_->seekValues().second)) : 0.0;
        case SliderKind::Scroll:
            // The last row that can stand at the top, counted from 0: 30 entries give 29, and an
            // empty list gives 0 rather than -1.
            return view_ ? std::max(0, static_cast<int>(view_->playback().entries().size()) - 1) : 0;
        }
        return {};
    }

    QVariant minimumValue() const override
    {
        return kind_ == SliderKind::Volume ? platform::kMediaVolumeMin : kind_ == SliderKind::Key ? -4 : 0;
    }

    // A volume step is one notch of the slider's forty.
    QVariant minimumStepSize() const override
    {
        // The other three move by one: a key step, a second or a row.
        return kind_ == SliderKind::Volume ? (platform::kMediaVolumeMax - platform::kMediaVolumeMin) / 40 : 1;
    }

private:
    SliderKind kind_;
};

// One playlist entry, named by what its row shows.
class ItemAccessible : public PanelPart, public QAccessibleActionInterface {
public:
    ItemAccessible(CVorlaneView* view, int row) : PanelPart(view), row_(row) {}

    bool isValid() const override
    {
        // A row beyond the end turns invalid as soon as the list shrinks, even before announceList
        // deletes its item. A negative row is not tested for, because ListAccessible::child
        // refuses to make one.
        return view_ && row_ < static_cast<int>(view_->playback().entries().size());
    }
    QAccessibleInterface* parent() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        const PlaylistEntry& e = view_->playback().entries()[static_cast<std::size_t>(row_)];
        // The row shows the file name; a listener hears what the tags say, where they say it.
        QStringList parts;
        // Without a title the file name takes its place, and the artists and album still follow if
        // the tags have them.
        if (e.tags.title.empty()) {
            const std::string_view name = FileNamePart(e.path);
            parts.append(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        } else {
            parts.append(QString::fromStdString(e.tags.title));
        }
        for (const std::string& artist : e.tags.artists)
            parts.append(QString::fromStdString(artist));
        if (!e.tags.album.empty())
            parts.append(QString::fromStdString(e.tags.album));
        // A file of 205 seconds titled Dawn, by Ada, on the album Sky reads "Dawn, Ada, Sky
        // 03:25". Both texts go into one arg call, so a "%2" inside a title is not taken for the
        // place of the length.
        return QStringLiteral("%1 %2").arg(parts.join(QStringLiteral(", ")), PanelDisplay::lengthText(e));
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The row's place in the visible part: with row 10 at the top, row 12 has place 2 and lies
        // two row heights below the list's upper edge. Rows scrolled out of view have an empty
        // rectangle.
        const int visible = row_ - view_->playback().top();
        if (visible < 0 || visible >= layout::kListRows)
            return {};
        const QRect area = layout::kListArea;
        return onScreen(view_, QRect(area.left(), area.top() + visible * layout::kListRowHeight, area.width(),
                                     layout::kListRowHeight));
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        const int visible = row_ - view_->playback().top();
        s.invisible = false;
        // The same test as in rect(), so a row is offscreen exactly when it has no rectangle.
        s.offscreen = visible < 0 || visible >= layout::kListRows;
        s.selectable = true;
        s.selected = row_ == view_->playback().selected();
        // The current entry (the one that plays or plays next) is drawn in its own colour.
        s.active = row_ == view_->playback().current();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Cast to the action base for the same reason as in SliderAccessible: the void* has to
        // point at that part of the object.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    static QString selectAction() { return QStringLiteral("select"); }

    // Selecting and pressing are separate actions, so a tool can move the selection without
    // starting the entry.
    QStringList actionNames() const override { return {selectAction(), pressAction()}; }
    QString localizedActionName(const QString& action) const override
    {
        return action == selectAction() ? QStringLiteral("Select")
                                        : QAccessibleActionInterface::localizedActionName(action);
    }
    QString localizedActionDescription(const QString& action) const override
    {
        return action == selectAction() ? QStringLiteral("Selects the entry, as a click on its row does")
                                        : QAccessibleActionInterface::localizedActionDescription(action);
    }

    void doAction(const QString& action) override
    {
        // The list may have shrunk since the tool fetched this item, and the row must not reach
        // the view then.
        if (!isValid())
            return;
        if (action == selectAction())
            view_->selectEntry(row_, true);
        else if (action == pressAction())
            view_->activateEntry(row_);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    int row_;
};

// The playlist: one item per entry.
class ListAccessible : public PanelPart {
public:
    explicit ListAccessible(CVorlaneView* view) : PanelPart(view) {}
    // The cache would otherwise keep the items after their list is gone.
    ~ListAccessible() override { dropItemsFrom(0); }

    QAccessible::Role role() const override { return QAccessible::List; }
    QString text(QAccessible::Text) const override { return {}; }
    QRect rect() const override { return view_ ? onScreen(view_, layout::kRegions[layout::List]) : QRect(); }
    int childCount() const override
    {
        return view_ ? static_cast<int>(view_->playback().entries().size()) : 0;
    }

    QAccessibleInterface* child(int index) const override
    {
        // Also covers a view that is gone, since childCount is 0 then. A row past the end gives
        // null even if its old item is still in the map.
        if (index < 0 || index >= childCount())
            return nullptr;
        const auto found = items_.find(index);
        if (found != items_.end())
            return QAccessible::accessibleInterface(found->second);
        auto* item = new ItemAccessible(view_.data(), index);
        // Registering hands the item to Qt's cache and yields the id by which it is found again.
        // Later calls for this row return the same object.
        items_[index] = QAccessible::registerAccessibleInterface(item);
        return item;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Compared by id, which is what the map stores. The cast is there because uniqueId takes a
        // pointer to non-const. An interface that is no item of this list gives -1.
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (const auto& [row, itemId] : items_) {
            if (itemId == id)
                return row;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (!view_)
            return nullptr;
        const QPoint p = view_->mapFromGlobal(QPoint(x, y));
        // The scroll bar and the frame around the rows are no items.
        if (!layout::kListArea.contains(p))
            return nullptr;
        // Whole row heights below the list's upper edge, added to the top row: with row 10 at the
        // top, a point within the third visible row gives 12. Below the last entry, child()
        // returns null.
        return child(view_->playback().top() + (p.y() - layout::kListArea.top()) / layout::kListRowHeight);
    }

    // Item interfaces made so far, for the rows that still exist.
    QAccessibleInterface* madeItem(int row) const
    {
        const auto found = items_.find(row);
        return found == items_.end() ? nullptr : QAccessible::accessibleInterface(found->second);
    }

    void dropItemsFrom(int row)
    {
        // Starts at the first kept row not below the given one: after a cut to 6 entries,
        // dropItemsFrom(6) deletes the items of rows 6 and up, and 0 clears the map. erase returns
        // the next position, which keeps the loop valid.
        for (auto it = items_.lower_bound(row); it != items_.end();) {
            QAccessible::deleteAccessibleInterface(it->second);
            it = items_.erase(it);
        }
    }

private:
    mutable std::map<int, QAccessible::Id> items_;
};

QAccessibleInterface* ItemAccessible::parent() const
{
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(view_.data());
    // Relies on the playlist being the panel's last child, as the constructor of PanelAccessible
    // arranges. A part added behind it would become the parent of the items.
    return panel ? panel->child(panel->childCount() - 1) : nullptr;
}

// The panel: its buttons, then the sliders, the scroll bar and the playlist.
class PanelAccessible : public QAccessibleWidget {
public:
    explicit PanelAccessible(CVorlaneView* view) : QAccessibleWidget(view, QAccessible::Client)
    {
        // The sliders come first and the list last. ItemAccessible::parent and the loop in
        // announceChanges both depend on that order.
        for (SliderKind kind : {SliderKind::Volume, SliderKind::Key, SliderKind::Seek, SliderKind::Scroll})
            parts_.push_back(QAccessible::registerAccessibleInterface(new SliderAccessible(view, kind)));
        list_ = new ListAccessible(view);
        parts_.push_back(QAccessible::registerAccessibleInterface(list_));
    }

    ~PanelAccessible() override
    {
        // Deleting the list's interface also runs its destructor, which deletes the items. list_
        // must not be used after this.
        for (QAccessible::Id id : parts_)
            QAccessible::deleteAccessibleInterface(id);
    }

    CVorlaneView* view() const { return static_cast<CVorlaneView*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return view()->window()->windowTitle();
        return QAccessibleWidget::text(t);
    }

    // Before the buttons exist there are just the five parts, and afterwards they move behind the
    // buttons, so a child's index is not fixed over the panel's life.
    int childCount() const override { return buttonCount() + static_cast<int>(parts_.size()); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0)
            return nullptr;
        if (index < buttonCount())
            return QAccessible::queryAccessibleInterface(
                view()->button(layout::kButtons[static_cast<std::size_t>(index)].id));
        // From here the index counts within parts_. Without buttons, index 0 is the volume slider.
        index -= buttonCount();
        return index < static_cast<int>(parts_.size())
                   ? QAccessible::accessibleInterface(parts_[static_cast<std::size_t>(index)])
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            // Comparing pointers works because child() gets its interfaces from Qt's cache, which
            // returns the same object for the same child.
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* c = child(i);
            // Takes the first match in child order, so a button wins over a part it overlaps. A
            // point in the playlist gives the list, whose own childAt finds the item.
            if (c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }

    void announceChanges(void (*tell)(QAccessibleEvent*))
    {
        // Kept in a member because announceList sends its events through it too.
        tell_ = tell;
        CVorlaneView& v = *view();
        // Stops before the last part, which is the list and has no value interface. The index is
        // shared with lastValues_.
        for (std::size_t i = 0; i + 1 < parts_.size(); ++i) {
            QAccessibleInterface* slider = QAccessible::accessibleInterface(parts_[i]);
            const QVariant value = slider->valueInterface()->currentValue();
            // The remembered values start out empty, so the first call reports the four sliders.
            if (value != lastValues_[i]) {
                lastValues_[i] = value;
                QAccessibleValueChangeEvent changed(slider, value);
                tell_(&changed);
            }
        }
        for (std::size_t i = 0; i < std::size(kToggles); ++i) {
            // The remembered states start without a value, so the first call reports both toggles.
            // The event is built on the button's interface, so the buttons have to exist by then.
            const std::optional<bool> on = toggleState(v, kToggles[i]);
            if (on == lastToggles_[i])
                continue;
            lastToggles_[i] = on;
            QAccessible::State checked;
            // The state in this event marks which property changed, not its new value. The bit is
            // therefore set for switching off as well, and the tool reads the value from state().
            checked.checked = true;
            QAccessibleStateChangeEvent changed(QAccessible::queryAccessibleInterface(v.button(kToggles[i])),
                                                checked);
            tell_(&changed);
        }
        announceList(v);
    }

private:
    static constexpr int kToggles[] = {kMuteButton, kVoiceButton};

    // The buttons exist once the panel has started.
    int buttonCount() const { return view()->button(layout::kButtons[0].id) ? layout::kButtonCount : 0; }

    void announceList(CVorlaneView& v)
    {
        const std::vector<PlaylistEntry>& entries = v.playback().entries();
        // Entries count as the same when their paths match in number and order. The sizes are
        // compared first, because std::equal reads as many remembered paths as there are entries.
        const bool same =
            entries.size() == lastPaths_.size() &&
            std::equal(entries.begin(), entries.end(), lastPaths_.begin(),
                       [](const PlaylistEntry& e, const std::string& p) { return e.path == p; });
        if (!same) {
            lastPaths_.clear();
            lastUnprobed_.clear();
            for (const PlaylistEntry& e : entries) {
                lastPaths_.push_back(e.path);
                lastUnprobed_.push_back(e.unprobed);
            }
            // Done before the events go out, so that a tool answering them finds no items for rows
            // that are gone. From 10 entries cut to 6, the items of rows 6 to 9 go and those made
            // for rows 0 to 5 are renamed below.
            list_->dropItemsFrom(static_cast<int>(entries.size()));
            QAccessibleEvent reordered(list_, QAccessible::ObjectReorder);
            tell_(&reordered);
            for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
                if (QAccessibleInterface* item = list_->madeItem(row)) {
                    QAccessibleEvent renamed(item, QAccessible::NameChanged);
                    tell_(&renamed);
                }
            }
        } else {
            // The same entries, some of them probed since (a remembered list fills in after the
            // start): their names now carry their tags and lengths.
            for (std::size_t row = 0; row < entries.size(); ++row) {
                // Only a change of this flag counts as a change of name here; the tags themselves
                // are not compared.
                if (entries[row].unprobed == lastUnprobed_[row])
                    continue;
                lastUnprobed_[row] = entries[row].unprobed;
                if (QAccessibleInterface* item = list_->madeItem(static_cast<int>(row))) {
                    QAccessibleEvent renamed(item, QAccessible::NameChanged);
                    tell_(&renamed);
                }
            }
        }
        if (v.playback().selected() != lastSelected_) {
            lastSelected_ = v.playback().selected();
            // child() rather than madeItem(): the selected row has to be announced even if no tool
            // has asked for it yet. A negative row means no selection and sends nothing, but it is
            // remembered, so selecting the old row again is announced.
            if (QAccessibleInterface* item = lastSelected_ >= 0 ? list_->child(lastSelected_) : nullptr) {
                QAccessibleEvent selected(item, QAccessible::Selection);
                tell_(&selected);
            }
        }
    }

    std::vector<QAccessible::Id> parts_;
    void (*tell_)(QAccessibleEvent*) = &QAccessible::updateAccessibility;
    ListAccessible* list_ = nullptr; // owned by the cache, through parts_
    // By the slider's index in parts_.
    QVariant lastValues_[4];
    std::optional<bool> lastToggles_[std::size(kToggles)];
    std::vector<std::string> lastPaths_;
    std::vector<bool> lastUnprobed_; // of the same entries
    // Matches a list without a selection, so that state is not announced at the start.
    int lastSelected_ = -1;
};

// Qt offers this objects of other classes too. Null leaves those to other factories and to Qt's
// own interfaces.
QAccessibleInterface* panelFactory(const QString&, QObject* object)
{
    if (auto* view = dynamic_cast<CVorlaneView*>(object))
        return new PanelAccessible(view);
    if (auto* button = dynamic_cast<CSkinButton*>(object))
        return new ButtonAccessible(button);
    return nullptr;
}

} // namespace

void installPanelAccessibility()
{
    // Has to happen before a tool first asks about the panel, because Qt keeps the interface it
    // made for an object. Qt ignores a factory that is already installed.
    QAccessible::installFactory(panelFactory);
}

void announcePanelChanges(CVorlaneView& view, void (*tell)(QAccessibleEvent*))
{
    // Qt's bridge drops events while no tool listens; then there is nothing to compare either.
    if (!tell && !QAccessible::isActive())
        return;
    // Asking for the interface makes it if there is none yet. The remembered state lives in it, so
    // a new one starts by reporting the present values. Without the factory the cast gives null
    // and nothing is sent.
    if (auto* panel = dynamic_cast<PanelAccessible*>(QAccessible::queryAccessibleInterface(&view)))
        panel->announceChanges(tell ? tell : &QAccessible::updateAccessibility);
}

} // namespace tumbel

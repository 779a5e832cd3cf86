#pragma once
// The panel: the one window of the player, drawn from the skin.
//
// It wires input to the engines and shows what they report. Playback (the list, its indices,
// the repeat mode and the two roads) is the model of playback.h; the panel keeps only what its
// drawing and the effects need (rack_state.h). Start-up runs when the frame has created the
// view (OnInitialUpdate), the 300 ms tick redraws the dynamic parts and scans for audio CDs, and
// the shutdown (OnDestroy) saves the settings and closes the devices. Buttons, menus, keys and
// pointer gestures arrive as commands and mouse events and are dispatched to the engines.
// Everything runs on the UI thread.

#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "drvctl/driver_link.h"
#include "mixer/rack_mixer.h"
#include "panel_display.h"
#include "playback.h"
#include "rack_services.h"
#include "rack_state.h"
#include "recorder_state.h"
#include "skin_source.h"
#include "ui/font_list_preload.h"

namespace ui {
class FdNotifier;
}

namespace tumbel {

class CMainFrame;
class CSkinButton;
class VideoFeed;

class CVorlaneView : public QWidget {
public:
    CVorlaneView(RackServices services, CMainFrame& frame);
    ~CVorlaneView() override;

    // The start-up sequence; the frame calls it once after creating the view.
    void OnInitialUpdate();
    // The shutdown sequence; the frame calls it once when it closes.
    void OnDestroy();
    // One period of the panel timer.
    void OnTick();
    // Runs command `id` as a button, menu item or key would. True when the id is one of ours.
    bool OnCommand(int id);

    Playback& playback() { return playback_; }
    const Playback& playback() const { return playback_; }
    RackState& state() { return state_; }
    const RackState& state() const { return state_; }
    const PanelDisplay& display() const { return display_; }
    SkinSource& skin() { return skin_; }
    drvctl::DriverLink& driver() { return driver_; }
    // The mixer access (effects without the driver, the CD line): null before the start-up, then
    // always there, also when no mixer is held open (isOpen() tells).
    RackMixer* rackMixer() { return mixer_.get(); }
    platform::MediaPlayer& player() { return services_.player; }
    const ResourceModule& resources() const { return resources_; }
    // The skin button for command `id`; nullptr for other ids.
    CSkinButton* button(int id) const;
    // The window position the settings asked for, after the off-screen rule, in window units.
    QPoint placement() const { return placement_; }
    bool isWindows95() const { return windows95_; }
    bool timerRunning() const { return timer_.isActive(); }
    // Called after each tick (for a screenshot once the panel shows its state).
    void setAfterTick(std::function<void()> afterTick) { afterTick_ = std::move(afterTick); }

    // Skin choice (the skin menu and its commands).
    void ShowSkinMenu();
    // The skin files the menu offers, in the order the folder lists them.
    QStringList skinFiles() const;
    // The skin menu while it is open.
    QMenu* skinMenu() const { return skinMenu_; }
    // The effects panel's environment preset menu (the Toggle environment button with the
    // driver), while it is open; null otherwise.
    QMenu* environmentMenu() const { return environmentMenu_; }
    const RecorderState& recorderState() const { return recorder_; }

    // Playback: the window that shows the current entry's pictures (hidden for sound only).
    QWidget* videoWindow() const;
    // The minutes and seconds the panel shows as the playing time.
    std::pair<int, int> playingTime();

    // The display operations the dispatch uses.
    void DrawSeekThumbAt(int x);
    void ClearListArea();

    // Keyboard and assistive access (panel_keys.cpp): the operations the pointer reaches, by key
    // or by value. Runs a button's command id as its click does, or one of the panel's own key
    // actions.
    void OnKey(int command);
    // The volume slider at notch 0..40 (clamped), or at the notch nearest `volume`.
    void setVolumeNotch(int notch);
    void setVolumeValue(int volume);
    // The key slider at `shift` (clamped to -4..+4); nothing while the effects are off.
    void setKeyValue(int shift);
    // Seconds played and the entry's length, as the seek bar shows them.
    std::pair<double, double> seekValues();
    // What dragging the seek thumb to the place of `seconds` does.
    void seekToSeconds(double seconds);
    // Selects list row `row` (clamped), as a click on it does; scrolls it into view if asked.
    void selectEntry(int row, bool scrollIntoView = false);
    // What a double click on row `row` does.
    void activateEntry(int row) { playback_.playEntry(row); }

    // Files from outside the panel (the command line, a desktop remote): adds `path` to the list
    // as "Add file to playlist" does for each chosen file; false when it cannot be played.
    bool addListedFile(const std::string& path) { return playback_.add(path); }
    // Files and folders dropped at `p` (panel_drop.cpp): on the list before the row under it,
    // elsewhere after the last entry. The number of entries added.
    int addDropped(const std::vector<std::string>& paths, QPoint p);

    // Keeps the list, the current entry and the place in it from this run to the next
    // (list_memory.cpp); with `restore` the list the previous run left starts it. Called by the
    // program once the panel has started. The remembered entry shows as current at once; it is
    // opened and held at its place by restoreRememberedPlace(), which the program calls once the
    // panel has painted (opening waits for the player's pipeline, which the paint need not).
    void rememberList(bool restore);
    void restoreRememberedPlace();
    // <system root>/tumbel.ini.
    std::filesystem::path settingsFile() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void createButtons();
    void watchDevices();
    void playbackChanged(unsigned changes);
    void LoadSettings();
    void SaveSettings();
    void repaintDirty();
    void writeRememberedList();
    void saveRememberedPlace();
    // Screen pixels per window unit where the window is placed: the settings count positions in
    // screen pixels.
    qreal screenScale() const;

    // Pointer handling on the five regions (dispatch.cpp).
    void pressRegion(int region, QPoint p);
    bool seekThumbHit(QPoint p);

    // Commands that belong to the panel itself.
    void VoiceCommand();
    void EnvironmentCommand();
    void BaseSkinCommand();
    void SkinFileCommand(int index);
    void skinChanged();

    // The playlist's dialogs (playlist.cpp); the list itself is the model's.
    void OpenMediaFile();
    void AddFiles();
    void LoadPlaylist();
    void SavePlaylist();
    void reportFileFailure(const QString& what, const std::filesystem::path& file, std::error_code cause);

    // The effects (effects.cpp): the driver's properties, else the mixer's special lines.
    bool InitRackMixer();
    void WriteKaraokeLineEnable();
    void RefreshEffectsFromMixer();
    void CloseRackMixer();
    void ToggleVoiceCancel();
    void ToggleEnvironment();
    void SelectEnvironment(int position);
    void SetKeyShift();

    // The recorder (recorder.cpp).
    void SaveRecording();
    void CreateRecordingFile();
    void StartRecording();
    void StopRecording();
    void PlayRecording();
    void CloseRecorder();
    void InputSourceCommand();
    RecorderValues RecorderDisplay();

    RackServices services_;
    CMainFrame& frame_;
    RackState state_;
    Playback playback_;
    drvctl::DriverLink driver_;
    std::unique_ptr<RackMixer> mixer_;
    ResourceModule resources_;
    SkinSource skin_;
    PanelDisplay display_;
    QTimer timer_;
    std::array<CSkinButton*, 26> buttons_{};
    QPointer<QMenu> skinMenu_;
    QPointer<QMenu> environmentMenu_;
    RecorderState recorder_;
    QPoint placement_;
    bool windows95_ = false;
    bool started_ = false;
    bool shutDown_ = false;
    bool rememberList_ = false;
    QTimer listSave_;    // a moment after the list changed, the remembered list is written
    QTimer lengthProbe_; // learns the remembered list's lengths a slice at a time once it shows
    // The remembered list's rows are the first text the panel draws: the font list loads on a
    // thread of its own while the list is read and the rest of the start goes on.
    std::optional<ui::FontListPreload> fontPreload_;
    struct RememberedPlace {
        int entry; // its index in the list
        int ms;    // where in it
    };
    std::optional<RememberedPlace> rememberedPlace_; // until restoreRememberedPlace()
    bool lengthProbeDue_ = false;                    // started by the first paint or tick
    std::function<void()> afterTick_;

    // Declared after the model they reach, so they go first: no event arrives once it is gone.
    std::unique_ptr<VideoFeed> video_;
    std::unique_ptr<ui::FdNotifier> playerEvents_;
    std::unique_ptr<ui::FdNotifier> cdNotices_;
    Playback::Subscription playbackWatch_;
};

} // namespace tumbel

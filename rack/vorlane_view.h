#pragma once
// The panel: the one window of the player, drawn from the skin, holding all the player's state.
//
// Start-up runs when the frame has created the view (initialUpdate), the 300 ms tick redraws the
// dynamic parts and scans for audio CDs, and the shutdown (shutdown) saves the settings and
// closes the devices. Buttons, menus and pointer gestures arrive as commands and mouse events and
// are dispatched to the engines. Everything runs on the UI thread.

#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "drvctl/driver_link.h"
#include "mixer/rack_mixer.h"
#include "panel_display.h"
#include "rack_services.h"
#include "rack_state.h"
#include "recorder_state.h"
#include "skin_source.h"

namespace platform {
class CdDevice;
}

namespace tumbel {

class CMainFrame;
class CSkinButton;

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
    QStringList SkinFiles() const;
    // The skin menu while it is open.
    QMenu* skinMenu() const { return skinMenu_; }

    // Playback: the window that shows the current entry's pictures (hidden for sound only).
    QWidget* videoWindow() const;
    // The minutes and seconds the panel shows as the playing time.
    std::pair<int, int> playingTime()
    {
        int minutes = 0;
        int seconds = 0;
        PlayingTime(minutes, seconds);
        return {minutes, seconds};
    }

    // The display operations the dispatch uses.
    void DrawSeekThumbAt(int x);
    void ClearListArea();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend struct CommandTable;

    void createButtons();
    void LoadSettings();
    void SaveSettings();
    void repaintDirty();
    std::filesystem::path settingsFile() const;
    // Screen pixels per window unit where the window is placed: the settings count positions in
    // screen pixels.
    qreal ScreenScale() const;

    // Pointer handling on the five regions.
    void pressRegion(int region, QPoint p);

    // Commands that belong to the panel itself.
    void PowerCommand();
    void MinimizeCommand();
    void ToggleRepeatMode();
    void VoiceCommand();
    void EnvironmentCommand();
    void SaveRecordingCommand();
    void CreateRecordingCommand();
    void BaseSkinCommand();
    void SkinFileCommand(int index);
    void skinChanged();
    void InputSourceCommand();

    // Engine commands: playback, playlist, effects and recorder. Each is a no-op until its engine
    // is plugged in (transport.cpp, playlist.cpp, effects.cpp, recorder.cpp).
    void PlayCommand();
    void PauseCommand();
    void StopCommand();
    void ToggleMute();
    void ToggleVoiceCancel();
    void ToggleEnvironment();
    void PreviousCommand();
    void NextCommand();
    void ForwardCommand();
    void BackwardCommand();
    void OpenMediaFile();
    void AddFiles();
    void RemoveSelected();
    void ClearPlaylist();
    void LoadPlaylist();
    void SavePlaylist();
    void SaveRecording();
    void CreateRecordingFile();
    void StartRecording();
    void StopRecording();
    void PlayRecording();
    void SelectEnvironment(int command);
    void SetRackVolume(int volume);
    void SetKeyShift();
    void SeekPress(int x, bool onThumb);
    void SeekDrag(int x);
    void SeekRelease(int x);
    void PlayEntry(int index);
    void ScanAudioCd();
    // Start-up and shutdown steps of the CD, recorder and mixer engines.
    bool InitRackMixer();
    void WriteKaraokeLineEnable();
    void RefreshEffectsFromMixer();
    void CloseCdDevice();
    void CloseRecorder();
    void CloseRackMixer();
    // What the display shows of the engines.
    void PlayingTime(int& minutes, int& seconds);
    void SeekValues(double& position, double& length);
    RecorderValues RecorderDisplay();

    // Playback steps the transport and the playlist share (transport.cpp, playlist.cpp,
    // cd_player.cpp).
    void InitPlayback();
    void InitCdPlayer();
    void OnEntryFinished();
    void ShowVideoIfAny();
    void HideVideo();
    double ProbeLength(const std::string& path);
    int ShuffleDraw() const;
    // E(m_nCurrent), or the entry kept by Clear while the list is empty.
    PlaylistEntry CurrentEntry() const;
    void TakeUpEntry(int index);
    void StepTo(int index);
    void CdStart(int index, bool automatic, bool stopFirst);
    void MediaStart(int index, bool automatic);
    void ReportFileFailure(const QString& what, const std::filesystem::path& file, std::error_code cause);
    bool OpenCdDevice();
    bool IsCdPlaying();
    void PlayCdTrack(int track, double length);
    void ResumeCdTrack(int track, double length);
    void PauseCd();
    void StopCdDevice();
    void SkipCd(int direction, int track, double length);
    void SeekCdToFraction(double fraction);
    double GetCdTrackLength(int track);
    void SyncCdLine();
    std::uint32_t GetCdPosition();
    void PlayCdFrom(int track, int minutes, int seconds, double length);
    int GetCdPlayedSeconds();
    void OnCdCompletion(std::uint32_t device, bool successful);
    std::unique_ptr<platform::CdDevice> cdDevice_;
    std::shared_ptr<void> cdHookup_;
    // The player's event watch; letting go of it also unhooks the player's handlers.
    std::shared_ptr<void> playerHookup_;
    QWidget* video_ = nullptr;

    RackServices services_;
    CMainFrame& frame_;
    RackState state_;
    drvctl::DriverLink driver_;
    std::unique_ptr<RackMixer> mixer_;
    ResourceModule resources_;
    SkinSource skin_;
    PanelDisplay display_;
    QTimer timer_;
    std::array<CSkinButton*, 26> buttons_{};
    QPointer<QMenu> skinMenu_;
    QPoint placement_;
    bool windows95_ = false;
    bool started_ = false;
    bool shutDown_ = false;
    std::function<void()> afterTick_;

    // The effects panel's environment preset menu (the Toggle environment button with the
    // driver), while it is open; null otherwise.
public:
    QMenu* environmentMenu() const { return environmentMenu_; }

private:
    QPointer<QMenu> environmentMenu_;

    // The recorder (recorder.cpp).
public:
    const RecorderState& recorderState() const { return recorder_; }

private:
    RecorderState recorder_;

    // Keyboard and assistive access (panel_keys.cpp): the operations the pointer reaches, by key
    // or by value.
public:
    // Runs a button's command id as its click does, or one of the panel's own key actions.
    void OnKey(int command);
    bool Playing();
    // The volume slider at notch 0..40 (clamped), or at the notch nearest `volume`.
    void SetVolumeNotch(int notch);
    void SetVolumeValue(int volume);
    // The key slider at `shift` (clamped to -4..+4); nothing while the effects are off.
    void SetKeyValue(int shift);
    // Seconds played and the entry's length, as the seek bar shows them.
    std::pair<double, double> seekValues();
    // What dragging the seek thumb to the place of `seconds` does.
    void SeekToSeconds(double seconds);
    // Selects list row `row` (clamped), as a click on it does; scrolls it into view if asked.
    void SelectEntry(int row, bool scrollIntoView = false);
    // What a double click on row `row` does.
    void ActivateEntry(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

    // Files from outside the panel (the command line, a desktop remote).
public:
    // Adds `path` to the list as "Add file to playlist" does for each chosen file; false when it
    // cannot be played and is left out.
    bool AddListedFile(const std::string& path);
};

} // namespace tumbel
